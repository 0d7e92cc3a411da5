#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One box of a multi-level title: its text, the level it starts on, how many levels it
// covers and the first and last column (positions in the list given) it spans.
struct TitleBox
{
    QString text;
    int level = 0;
    int levelSpan = 1;
    int first = 0;
    int last = 0;
};

struct TitleLayout
{
    int levels = 1;
    QList<TitleBox> boxes;
};

// Lays out column titles in display order. With multiLevel, "a|b" splits into levels;
// adjacent columns whose titles start with the same upper texts share one box there,
// and a column's last part reaches down to the bottom level. No box spans the columns
// before and from `apartFrom` (the edge of frozen columns); -1: none.
TitleLayout layoutTitles(const QStringList &titles, bool multiLevel, int apartFrom = -1);
