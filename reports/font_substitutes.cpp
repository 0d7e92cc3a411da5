/*
 * Points the Windows Chinese face names used by templates at installed CJK families through Qt's
 * font substitution table. The names fall into a serif-style group and a sans-style group, and
 * each group has a ranked candidate list. installChineseFontSubstitutes keeps only the candidates
 * found in QFontDatabase::families(), in rank order, and gives that list to every name in the
 * group. A group with no installed candidate leaves its names' existing substitutions as they
 * were.
 */
#include "font_substitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

struct Substitute
{
    QStringList windowsNames;
    QStringList candidates; // most alike first
};

// The last two are sans families, reached only when no serif candidate is installed.
const QStringList SerifCjk = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                              QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                              QStringLiteral("WenQuanYi Zen Hei")};
const QStringList SansCjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                             QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
                             QStringLiteral("Noto Serif CJK SC")};

QList<Substitute> substitutes()
{
    return {
        {{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"), QStringLiteral("NSimSun"),
          QStringLiteral("仿宋"), QStringLiteral("仿宋_GB2312"), QStringLiteral("FangSong"),
          QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"), QStringLiteral("隶书"),
          QStringLiteral("LiSu"), QStringLiteral("华文宋体"), QStringLiteral("华文仿宋"), QStringLiteral("华文楷体")},
         SerifCjk},
        {{QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("幼圆"), QStringLiteral("YouYuan"),
          QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("华文细黑"),
          QStringLiteral("华文黑体")},
         SansCjk},
    };
}

} // namespace

void installChineseFontSubstitutes()
{
    const QStringList installed = QFontDatabase::families();
    for (const Substitute &s : substitutes()) {
        QStringList available;
        for (const QString &family : s.candidates) {
            // The match ignores case, but the candidate's own spelling is what goes into the list.
            if (installed.contains(family, Qt::CaseInsensitive))
                available.append(family);
        }
        if (available.isEmpty())
            continue;
        for (const QString &name : s.windowsNames) {
            // Cleared first, so the name maps to exactly the installed candidates in rank order
            // rather than having them added to earlier entries.
            QFont::removeSubstitutions(name);
            QFont::insertSubstitutions(name, available);
        }
    }
}
