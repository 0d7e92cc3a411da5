/*
 * Shows an image held as bytes in one field of a DataSet's current row, and lets the user replace
 * or clear it. Each change goes through DataSet::setValue. refresh() then redraws from the field
 * itself, so the box always shows what the row holds. A DataSetLink, each resize and the widget's
 * own edits all call refresh(), which also enables the buttons only while the data set is editing.
 */
#include "picture_editor.h"

#include "dataset.h"
#include "dataset_link.h"
#include "field.h"
#include "prompt_service.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// The label and buttons start without parents; adding them to the layouts places them under this
// widget.
PictureEditor::PictureEditor(DataSet *dataSet, const QString &field, QWidget *parent)
    : QWidget(parent), m_dataSet(dataSet), m_field(field), m_picture(new QLabel),
      m_load(new QPushButton(QStringLiteral("装载图片"))), m_clear(new QPushButton(QStringLiteral("清除图片")))
{
    m_picture->setObjectName(QStringLiteral("Picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setMinimumSize(120, 120);
    m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_load->setObjectName(QStringLiteral("BtnLoadPicture"));
    m_clear->setObjectName(QStringLiteral("BtnClearPicture"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_load);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture, 1);
    layout->addLayout(buttons);

    connect(m_load, &QPushButton::clicked, this, &PictureEditor::loadPicture);
    connect(m_clear, &QPushButton::clicked, this, &PictureEditor::clearPicture);
    // refresh() runs on each change the link reports, and once here for the value already in the
    // field.
    new DataSetLink(this, DataSetLink::anyChange([this] { refresh(); }), dataSet);
    refresh();
}

// m_dataSet is a QPointer, so a deleted data set reads as null and the editor turns read-only.
bool PictureEditor::editing() const { return m_dataSet && m_dataSet->isEditing(); }

void PictureEditor::loadPicture()
{
    if (!editing())
        return;
    const QString path = PromptService::instance().openFileName(
        this, QStringLiteral("装载图片"), QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif);;所有文件 (*)"), {});
    if (!path.isEmpty())
        loadFile(path);
}

bool PictureEditor::loadFile(const QString &path)
{
    // Checked again here because loadFile() and loadPicture() are public and can be called while
    // the buttons are disabled.
    if (!editing())
        return false;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A file that cannot be opened, is empty, or does not decode as an image is refused the same
    // way; the field keeps its old value.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        PromptService::instance().information(this, QStringLiteral("无法装载图片：%1").arg(path));
        return false;
    }
    // The file's own bytes are stored, not a re-encoded image.
    m_dataSet->setValue(m_field, bytes);
    refresh();
    return true;
}

void PictureEditor::clearPicture()
{
    if (!editing())
        return;
    // A null QVariant clears the field, rather than storing empty bytes.
    m_dataSet->setValue(m_field, QVariant());
    refresh();
}

void PictureEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The pixmap is scaled to the label's size, so each resize must redo it.
    refresh();
}

void PictureEditor::refresh()
{
    const bool editable = editing();
    m_load->setEnabled(editable);
    m_clear->setEnabled(editable);
    // An inactive data set or an unknown field shows an empty box. The buttons were set just
    // before, so they still follow editing().
    Field *f = m_dataSet && m_dataSet->isActive() ? m_dataSet->findField(m_field) : nullptr;
    // The bytes are decoded on every refresh; a null value or one that is not an image gives a
    // null image.
    const QImage image = f ? QImage::fromData(f->value().toByteArray()) : QImage();
    if (image.isNull()) {
        m_picture->clear();
        return;
    }
    // The pixmap is scaled from the full image each time, keeping its aspect ratio, to the label's
    // contents rectangle so the frame stays visible.
    m_picture->setPixmap(QPixmap::fromImage(image).scaled(m_picture->contentsRect().size(), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
}
