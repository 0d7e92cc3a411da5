#pragma once

#include <QPointer>
#include <QWidget>

class DataSet;
class QLabel;
class QPushButton;

// A picture stored in a binary field (a photograph): shown scaled to the box, loaded from
// a file by "装载图片" and removed by "清除图片". Both buttons act only while the row is
// being inserted or edited; the picture is stored when the row is posted and dropped
// with the row's other changes by a cancel.
class PictureEditor : public QWidget
{
    Q_OBJECT
public:
    PictureEditor(DataSet *dataSet, const QString &field, QWidget *parent = nullptr);

    QLabel *pictureBox() const { return m_picture; }
    // "装载图片": asks for a file; a file that is not a picture is refused with a message.
    void loadPicture();
    // Loads the file without asking; false (after the message) when it is not a picture.
    bool loadFile(const QString &path);
    // "清除图片".
    void clearPicture();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool editing() const;
    void refresh();

    QPointer<DataSet> m_dataSet;
    QString m_field;
    QLabel *m_picture;
    QPushButton *m_load;
    QPushButton *m_clear;
};
