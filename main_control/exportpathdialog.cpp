/*
 * Builds the modal dialog that shows the workbook path before an export, with a fixed layout given
 * in twips. OK and Cancel store the answer in m_bExportEnabled before they close the dialog, so
 * ExportEnabled() holds it once the dialog has returned. A user click on the check box is passed
 * straight to the writeShowDialog callback. Set_Texts fills the captions and clears the check box
 * before a showing, and setPathText fills the path box.
 */
#include "main_control/exportpathdialog.h"

#include "main_control/controltexts.h"
#include "platform/twips.h"
#include "platform/twipsrect.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString buttonText(int number)
{
    // Underscores become ampersands, so Qt underlines the next letter and makes it the button's
    // Alt shortcut; for example "_OK" becomes "&OK".
    return controltexts::GetText(number).replace(u'_', u'&');
}

} // namespace

// CustomizeWindowHint turns off the default title-bar buttons and only the title is added back, so
// the dialog has no close, minimise or maximise button.
ExportPathDialog::ExportPathDialog(QWidget* parent, std::function<void(int)> writeShowDialog)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_writeShowDialog(std::move(writeShowDialog))
{
    setObjectName(QStringLiteral("frmDialogExportPath"));
    setModal(true);
    setFixedSize(twips::toPixels(6105), twips::toPixels(2250));
    m_label1 = new QLabel(this);
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twips::rect(240, 240, 5535, 255));
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_txtPathFilename = new QLineEdit(this);
    m_txtPathFilename->setObjectName(QStringLiteral("txtPathFilename"));
    m_txtPathFilename->setGeometry(twips::rect(225, 540, 5655, 495));
    m_txtPathFilename->setReadOnly(true);
    // The box is disabled as well as read-only, so it only shows the path and takes no focus.
    m_txtPathFilename->setEnabled(false);
    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(twips::rect(4680, 1200, 1215, 375));
    // As the default button, OK is pressed by Return.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(twips::rect(4680, 1680, 1215, 375));
    m_chkNotShowDialog = new QCheckBox(this);
    m_chkNotShowDialog->setObjectName(QStringLiteral("chkNotShowDialog"));
    m_chkNotShowDialog->setGeometry(twips::rect(240, 1680, 4215, 255));

    // The answer is stored before accept(), so it is already set when exec() returns.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        m_bExportEnabled = true;
        accept();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        m_bExportEnabled = false;
        reject();
    });
    // clicked is emitted only by the user, not by setChecked, so clearing the box in Set_Texts
    // writes nothing. A checked box sends 0 and a cleared box sends 1; with no callback the click
    // is ignored.
    connect(m_chkNotShowDialog, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_writeShowDialog)
            m_writeShowDialog(checked ? 0 : 1);
    });
}

void ExportPathDialog::Set_Texts()
{
    m_label1->setText(controltexts::GetResText2(QStringLiteral("Rahmen"), 338));
    m_chkNotShowDialog->setText(controltexts::GetText(650));
    m_chkNotShowDialog->setChecked(false);
    m_okButton->setText(buttonText(653));
    m_cancelButton->setText(buttonText(654));
}

void ExportPathDialog::setPathText(const QString& path)
{
    m_txtPathFilename->setText(path);
}
