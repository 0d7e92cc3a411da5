#pragma once

#include <QMainWindow>

class DataSet;
class QLabel;

// The frame of all child windows, with the operator, the login time and the edition in
// its status bar. It owns the operator's permission rows for the whole run.
class TFmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFmMain(QWidget *parent = nullptr);
    ~TFmMain() override;

    // The texts of the status bar's panels, left to right.
    QStringList statusTexts() const;

private:
    void fillStatusBar();
    void openPermissions();
    void addStatusPanel(const QString &text, int width);

    DataSet *m_permissions;
    QList<QLabel *> m_statusPanels;
};
