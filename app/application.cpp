#include "application.h"

#include "dataset.h"
#include "font_substitutes.h"
#include "prompt_service.h"

FreightApplication::FreightApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("muyan"));
    setApplicationName(QStringLiteral("freight"));
    setApplicationDisplayName(ApplicationTitle);
    installChineseFontSubstitutes();
}

bool FreightApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AbortSignal &) {
    } catch (const DbError &e) {
        PromptService::instance().error(activeWindow(), e.message());
    } catch (const std::exception &e) {
        PromptService::instance().error(activeWindow(), QString::fromUtf8(e.what()));
    }
    return false;
}
