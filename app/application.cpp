#include "application.h"

#include "dataset.h"
#include "font_substitutes.h"
#include "prompt_service.h"

#include <QLibraryInfo>
#include <QTranslator>

FreightApplication::FreightApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("muyan"));
    setApplicationName(QStringLiteral("freight"));
    setApplicationDisplayName(ApplicationTitle);
    installChineseFontSubstitutes();
    installQtChineseTexts();
}

// Qt's own dialogs (file, font, colour, print) speak the users' language too.
void FreightApplication::installQtChineseTexts()
{
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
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
