/*
 * Splits each title at "|" into levels and emits boxes level by level, left to right within a
 * level. Each title's last part reaches down to the bottom level.
 */
#include "title_levels.h"

#include <algorithm>

namespace {

bool samePrefix(const QStringList &a, const QStringList &b, int level)
{
    for (int k = 0; k <= level; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Upper (not last) parts of adjacent columns merge while their prefixes agree.
int lastSharing(const QList<QStringList> &parts, int first, int level, int apartFrom)
{
    int last = first;
    // The run stops at the frozen edge and at a column whose part on this level is its last, since
    // that box must reach the bottom on its own.
    while (last + 1 < parts.size() && last + 1 != apartFrom && parts[last + 1].size() - 1 > level &&
           samePrefix(parts[first], parts[last + 1], level))
        ++last;
    return last;
}

} // namespace

TitleLayout layoutTitles(const QStringList &titles, bool multiLevel, int apartFrom)
{
    QList<QStringList> parts;
    TitleLayout layout;
    for (const QString &title : titles) {
        parts << (multiLevel ? title.split(u'|') : QStringList{title});
        layout.levels = std::max(layout.levels, int(parts.last().size()));
    }
    for (int level = 0; level < layout.levels; ++level) {
        for (int c = 0; c < parts.size();) {
            if (level >= parts[c].size()) {
                ++c;
                continue;
            }
            const bool bottom = level == parts[c].size() - 1;
            const int last = bottom ? c : lastSharing(parts, c, level, apartFrom);
            // For "A|x", "A|y", "B" there are 2 levels. Level 0 gives A over columns 0–1 and B
            // spanning both levels; level 1 gives x and y.
            layout.boxes << TitleBox{parts[c][level], level, bottom ? layout.levels - level : 1, c, last};
            c = last + 1;
        }
    }
    return layout;
}
