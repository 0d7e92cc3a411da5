#pragma once

#include <QLineEdit>

// The scan field of a window: takes what a hand scanner types, hands it on at Enter and is
// empty again for the next piece.
class ScanBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit ScanBox(QWidget *parent = nullptr);

signals:
    void scanned(const QString &code);
};
