/*
 * Asks for the program password and compares it with the value stored in the frame. A match sets
 * the success flag, rewrites a stored value that needs a new hash, and closes the dialog. A
 * mismatch shows a message and keeps the dialog open for another try, with no count of attempts.
 */
#include "app/frame/frmpassword.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/framestate.h"
#include "app/frame/passwordhash.h"
#include "platform/messageservice.h"
#include "platform/registry.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmPassword::frmPassword(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    MakeFixedDialog(this, false);
    setWindowTitle(GetResText(81));

    m_label = new QLabel(GetResText(82), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("lblLabels_1"));
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("txtPassword"));
    m_entry->setEchoMode(QLineEdit::Password);
    m_label->setBuddy(m_entry);
    m_ok = MakeCaptionButton(this, 48, QStringLiteral("cmdOK"), true);
    m_cancel = MakeCaptionButton(this, 49, QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_entry, 1, 0, 1, 2);
    grid->addWidget(m_ok, 2, 0);
    grid->addWidget(m_cancel, 2, 1);

    connect(m_ok, &QPushButton::clicked, this, &frmPassword::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmPassword::reject);
}

void frmPassword::cmdOK_Click()
{
    const QString stored = frmMain().Password();
    if (password::verify(m_entry->text(), stored)) {
        // A stored value of an earlier form (or with fewer iterations) is written anew.
        if (password::needsRehash(stored)) {
            const QString renewed = password::hash(m_entry->text());
            frmMain().setPassword(renewed);
            WriteRegString(HKEY_CURRENT_USER_IDX, frmMain().REGISTRY_SUBKEY(), QStringLiteral("Check"), renewed);
        }
        m_succeeded = true;
        m_entry->clear();
        accept();
        return;
    }
    MsgBox(GetResText(207), vb::vbOKOnly, windowTitle());
    m_entry->setFocus();
    m_entry->selectAll();
}

// Escape and closing the window also come here, so PasswordSucceeded is false after any way out
// other than a match.
void frmPassword::reject()
{
    m_succeeded = false;
    m_entry->clear();
    QDialog::reject();
}
