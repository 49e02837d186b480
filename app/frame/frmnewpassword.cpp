/*
 * Builds the dialog that takes a new password twice. On OK, CheckEntries tests both entries; a
 * failure shows the text of the returned number and keeps the dialog open with the first entry
 * selected. On success, the hash of the entry goes into the frame state and into registry value
 * "Check" for the current user, and the dialog closes.
 */
#include "app/frame/frmnewpassword.h"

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

frmNewPassword::frmNewPassword(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewPassword"));
    MakeFixedDialog(this, false);
    setWindowTitle(GetResText(91));

    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("txtPasswort"));
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("txtKontrolle"));
    for (QLineEdit* e : {m_entry, m_confirm})
        e->setEchoMode(QLineEdit::Password);
    m_labels[0] = new QLabel(GetResText(92), this);
    m_labels[0]->setTextFormat(Qt::PlainText);
    m_labels[1] = new QLabel(GetResText(93), this);
    m_labels[1]->setTextFormat(Qt::PlainText);
    for (int i = 0; i < 2; ++i)
        m_labels[i]->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
    m_labels[0]->setBuddy(m_entry);
    m_labels[1]->setBuddy(m_confirm);
    m_ok = MakeCaptionButton(this, 48, QStringLiteral("cmdOK"), true);
    m_cancel = MakeCaptionButton(this, 49, QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_labels[0], 0, 0);
    grid->addWidget(m_entry, 0, 1);
    grid->addWidget(m_labels[1], 1, 0);
    grid->addWidget(m_confirm, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(m_ok, &QPushButton::clicked, this, &frmNewPassword::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmNewPassword::reject);
}

// The rules run in order and the first one broken decides, so a bad entry is reported before a
// mismatched confirmation. For example, "ab1" gives 211, an 11-character entry gives 212, "abc-1"
// gives 213, and two empty entries pass every rule.
int frmNewPassword::CheckEntries(const QString& entry, const QString& confirmation)
{
    if (!entry.isEmpty() && entry.size() < 4)
        return 211;
    if (entry.size() > 10)
        return 212;
    for (const QChar c : entry) {
        const ushort u = c.unicode();
        // Only ASCII letters and digits are allowed, so accented letters and spaces give 213.
        const bool allowed = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!allowed)
            return 213;
    }
    if (confirmation != entry)
        return 208;
    return 0;
}

void frmNewPassword::cmdOK_Click()
{
    const int failed = CheckEntries(m_entry->text(), m_confirm->text());
    if (failed != 0) {
        MsgBox(GetResText(failed), vb::vbOKOnly, windowTitle());
        m_entry->setFocus();
        m_entry->selectAll();
        return;
    }
    // The same hashed value goes to the frame and to the registry, so the two stay equal.
    const QString stored = password::hash(m_entry->text());
    frmMain().setPassword(stored);
    WriteRegString(HKEY_CURRENT_USER_IDX, frmMain().REGISTRY_SUBKEY(), QStringLiteral("Check"), stored);
    // The typed text is cleared before closing, so it does not stay in the widgets.
    m_entry->clear();
    m_confirm->clear();
    accept();
}
