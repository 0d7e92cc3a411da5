/*
 * Sets up the program's application object before any window exists: a Chinese locale and Qt
 * translations, the organization and application names, and a lorry icon drawn in code. Its
 * notify() wraps every event delivery, so an exception thrown by a handler ends in the prompt
 * service's error box instead of unwinding through Qt's event loop.
 */
#include "application.h"

#include "dataset.h"
#include "font_substitutes.h"
#include "prompt_service.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTranslator>

namespace {
// Qt takes the machine's locale from the environment while the application starts; its
// file dialogs show dates, sizes and file kinds in that language.
int &withChineseLocale(int &argc)
{
    // Called inside the base-class initializer, so these variables are set before QApplication
    // reads the environment; argc passes through unchanged.
    qputenv("LC_MESSAGES", "zh_CN.UTF-8");
    qputenv("LC_TIME", "zh_CN.UTF-8");
    return argc;
}

// Texts of Qt's file dialogs that its Chinese catalogue lacks.
class FileDialogTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> texts = {
            {"Folder", QStringLiteral("文件夹")},   {"Drive", QStringLiteral("驱动器")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")},
        };
        // Only the icon provider's kind names are answered. Any other context gets an empty text,
        // which lets Qt try the other installed translators.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return texts.value(sourceText);
    }
};

} // namespace

QPixmap programIconPicture(int side)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture is designed on a 32-unit grid. Scaling by side/32 lets every size reuse the same
    // coordinates; side 16 halves them all, side 64 doubles them.
    painter.scale(side / 32.0, side / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2F, 0x6F, 0xB3));
    painter.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(3, 9, 17, 13));  // load
    QPainterPath cab;
    cab.moveTo(21, 12);
    cab.lineTo(26, 12);
    cab.lineTo(29, 17);
    cab.lineTo(29, 22);
    cab.lineTo(21, 22);
    cab.closeSubpath();
    painter.drawPath(cab);
    painter.setBrush(QColor(0x2F, 0x6F, 0xB3));
    painter.drawRect(QRectF(22.5, 13.5, 3.5, 3.5)); // window
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    // Two wheels at x 8 and 24 on line y 24, drawn last so they overlap the load and the cab.
    for (const double x : {8.0, 24.0})
        painter.drawEllipse(QPointF(x, 24), 3.2, 3.2);
    return picture;
}

QIcon programIcon()
{
    QIcon icon;
    // Each pixmap is one size of the same picture; QIcon picks the size nearest to what a title
    // bar or task bar asks for.
    for (const int side : {16, 24, 32, 48, 64})
        icon.addPixmap(programIconPicture(side));
    return icon;
}

void setProgramNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("muyan"));
    QCoreApplication::setApplicationName(QStringLiteral("freight"));
}

FreightApplication::FreightApplication(int &argc, char **argv) : QApplication(withChineseLocale(argc), argv)
{
    setProgramNames();
    setApplicationDisplayName(ApplicationTitle);
    setWindowIcon(programIcon());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installChineseFontSubstitutes();
    installQtChineseTexts();
}

// Qt's own dialogs (file, font, colour, print) speak the users' language too.
void FreightApplication::installQtChineseTexts()
{
    // Installed before the qtbase catalogue. Qt searches the translator installed last first, so
    // these texts only answer where that catalogue has none.
    installTranslator(new FileDialogTexts(this));
    auto *translator = new QTranslator(this);
    // Looks up qtbase_ followed by the locale's name in Qt's translations folder. If no such file
    // is found, the translator is freed and only the texts above apply.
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
    // Reached only after a caught exception; false tells Qt the event was not handled.
    return false;
}
