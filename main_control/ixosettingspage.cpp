// The Ixo settings page: the firmware version the record is meant for, the device password, the
// start-up stop with the breaker serial number, display language and absolute display, fieldbus
// profile and summer time, the six default display lines, and the device's clock as the record
// holds it. Lists that depend on the firmware version (languages, display lines) and the groups of
// a firmware band follow the record shown.

#include "main_control/ixosettingspage.h"

#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "ixo/ixoversion.h"
#include "main_control/controltexts.h"
#include "main_control/pageevents.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// Accepts only the ASCII digits 0 to 9, which is narrower than QChar::isDigit, since that also
// accepts other Unicode digits; the password and serial number checks rely on this.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The group box is owned by its parent through Qt's parent chain and placed at a fixed geometry in
// the frame's pixels.
QGroupBox* makeGroup(QWidget* parent, const QString& name, const QRect& r)
{
    auto* g = new QGroupBox(parent);
    g->setObjectName(name);
    g->setGeometry(r);
    return g;
}

} // namespace

IxoSettingsPage::IxoSettingsPage(PageContext& ctx) : m_ctx(ctx) {}

// Must run before any other member is used: collect, show and the list routines dereference the
// widget pointers created here without checking them.
void IxoSettingsPage::build()
{
    QWidget* f = m_ctx.frame(PageRow::IxoSettings);
    // Each helper binds the widget's caption and tooltip text numbers through controltexts, so a
    // language change can retext them; 0 means that text is not bound.
    auto group = [&](const char* name, QRect r, int caption) {
        QGroupBox* g = makeGroup(f, QString::fromLatin1(name), r);
        controltexts::bindTexts(g, caption, 0);
        return g;
    };
    auto label = [](QWidget* parent, const QString& name, QRect r, int caption) {
        return controltexts::placeBound<QLabel>(parent, name, r, caption, 0);
    };
    auto check = [](QWidget* parent, const char* name, QRect r, int caption, int tip) {
        return controltexts::placeBound<QCheckBox>(parent, QString::fromLatin1(name), r, caption, tip);
    };
    auto combo = [](QWidget* parent, const QString& name, QRect r, int tip) {
        return controltexts::placeBound<QComboBox>(parent, name, r, 0, tip);
    };
    auto edit = [](QWidget* parent, const QString& name, QRect r, int tip) {
        return controltexts::placeBound<QLineEdit>(parent, name, r, 0, tip);
    };

    QGroupBox* frmIxo = group("frmIxo", QRect(8, 40, 230, 84), 284);
    label(frmIxo, QStringLiteral("lblFirmware"), QRect(8, 22, 116, 20), 66);
    m_txtFirmwareVal = edit(frmIxo, QStringLiteral("txtFirmwareVal"), QRect(128, 22, 94, 20), 440);
    // The version as the record holds it is only shown, greyed; the editable list below is where a
    // version is chosen.
    m_txtFirmwareVal->setReadOnly(true);
    m_txtFirmwareVal->setStyleSheet(QStringLiteral("background-color: rgb(212, 208, 200);"));
    m_cmbFirmwareVer = combo(frmIxo, QStringLiteral("cmbFirmwareVer"), QRect(128, 50, 94, 22), 0);
    m_cmbFirmwareVer->setEditable(true);
    // An editable list can hold typed text that FWStringToByte cannot read; in that case version 0
    // is emitted.
    connect(m_cmbFirmwareVer, &QComboBox::activated, this, [this](int) {
        // The version the page chose itself is no user's choice.
        if (!m_bVersionByCode)
            emit firmwareVersionChosen(ixo::FWStringToByte(m_cmbFirmwareVer->currentText()).value_or(0));
    });

    QGroupBox* frmPassword = group("frmPassword", QRect(246, 40, 235, 108), 280);
    label(frmPassword, QStringLiteral("lblPasswort"), QRect(8, 22, 120, 20), 67);
    label(frmPassword, QStringLiteral("lblInputControl"), QRect(8, 50, 120, 20), 68);
    // Box 0 is the entry and box 1 the confirmation; each is masked, limited to four characters
    // and starts at "0000". textChanged also fires on setText from code, which is why show and
    // Passwort_Validate raise m_bPasswordByCode.
    for (int i = 0; i < 2; ++i) {
        QLineEdit* e = edit(frmPassword, QStringLiteral("txtPasswortVal_%1").arg(i), QRect(140, 22 + 28 * i, 60, 20),
                            441 + i);
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(4);
        e->setText(QStringLiteral("0000"));
        connect(e, &QLineEdit::textChanged, this, [this, i] { txtPasswortVal_Change(i); });
        connect(e, &QLineEdit::editingFinished, this, [this, i] { txtPasswortVal_Validate(i); });
        m_txtPasswortVal[i] = e;
    }
    label(frmPassword, QStringLiteral("lblPasswortactive"), QRect(8, 78, 160, 20), 117);
    m_chkPasswortactive = check(frmPassword, "chkPasswortactive", QRect(176, 78, 24, 20), 0, 590);
    // Only code sets this box: it shows whether the validated password is above 0.
    m_chkPasswortactive->setEnabled(false);

    QGroupBox* frmAnlaufstop = group("frmAnlaufstop", QRect(8, 152, 230, 84), 281);
    m_chkAnlaufverhalten = check(frmAnlaufstop, "chkAnlaufverhalten", QRect(8, 22, 214, 20), 82, 459);
    label(frmAnlaufstop, QStringLiteral("lblSN"), QRect(8, 50, 100, 20), 69);
    m_txtSNVal = edit(frmAnlaufstop, QStringLiteral("txtSNVal"), QRect(112, 50, 108, 20), 443);
    m_txtSNVal->setText(QStringLiteral("0"));
    // textEdited fires only for the user's typing, so show setting the number does not run the
    // change check.
    connect(m_txtSNVal, &QLineEdit::textEdited, this, [this] { txtSNVal_Change(); });
    connect(m_txtSNVal, &QLineEdit::editingFinished, this, [this] { txtSNVal_Validate(); });

    QGroupBox* frmDarstellung = group("frmDarstellung", QRect(246, 152, 235, 84), 282);
    label(frmDarstellung, QStringLiteral("lblSprache"), QRect(8, 22, 116, 20), 70);
    m_cmbSprache = combo(frmDarstellung, QStringLiteral("cmbSprache"), QRect(128, 22, 99, 22), 444);
    m_chkDarstellung = check(frmDarstellung, "chkDarstellung", QRect(8, 52, 219, 20), 81, 458);

    // Kept as a member because Enable_Einstellungen greys this group per firmware band.
    m_frmEinstellungen = group("frmEinstellungen", QRect(8, 240, 230, 84), 283);
    m_lblProfil = label(m_frmEinstellungen, QStringLiteral("lblProfil"), QRect(8, 22, 100, 20), 71);
    m_cmbProfil = combo(m_frmEinstellungen, QStringLiteral("cmbProfil"), QRect(112, 22, 60, 22), 445);
    m_chkSommerzeit = check(m_frmEinstellungen, "chkSommerzeit", QRect(8, 52, 214, 20), 83, 460);

    QGroupBox* frmDefault = group("frmDefault", QRect(246, 240, 235, 196), 72);
    // The six display-line lists are stacked 28 pixels apart; their caption numbers 73 to 78 are
    // the ones unchosenList reports.
    for (int i = 0; i < 6; ++i) {
        label(frmDefault, QStringLiteral("lblZ_%1").arg(i + 1), QRect(8, 22 + 28 * i, 60, 20), 73 + i);
        m_cmbListe[i] = combo(frmDefault, QStringLiteral("cmbListe_%1").arg(i), QRect(72, 22 + 28 * i, 155, 22), 446 + i);
        m_cmbListe[i]->setFont(QFont(QStringLiteral("Times New Roman"), 9));
    }

    // The clock label stays hidden until Update_txtZeit gives it a non-empty line.
    m_txtZeit = new QLabel(f);
    m_txtZeit->setTextFormat(Qt::PlainText);
    m_txtZeit->setObjectName(QStringLiteral("txtZeit_2"));
    m_txtZeit->setGeometry(250, 18, 230, 18);
    m_txtZeit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtZeit->setVisible(false);
}

void IxoSettingsPage::Update_txtZeit(const QString& date, const QString& time)
{
    m_ctx.guarded(QStringLiteral("Update_txtZeit"), [&] {
        // Before build the label is null; that case raises a subscript error inside the guarded
        // call instead of dereferencing it.
        if (!m_txtZeit)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        const QString line = pageformat::clockLine(date, time);
        m_txtZeit->setText(line);
        m_txtZeit->setVisible(!line.isEmpty());
    });
}

// ---------------------------------------------------------------------------------------------
// The record

void IxoSettingsPage::collect(Ixo_ParameterType& p) const
{
    // Takes the last validated password, not the boxes' text, so typing that was never confirmed
    // is not collected.
    p.Passwort = m_lPasswort;
    // The list index itself becomes the LanguageID, as show maps LanguageID straight back to an
    // index.
    if (m_cmbSprache->currentIndex() >= 0)
        p.LanguageID = uint8_t(m_cmbSprache->currentIndex());
    else if (IIxoDataLayer* layer = m_ctx.dataLayerIxo())
        // The record's language is none of the firmware's list (an empty name read from a
        // project is the empty entry after them): it stays the record's.
        p.LanguageID = layer->AktIxoParam().LanguageID;
    p.AnlaufHalt = m_chkAnlaufverhalten->isChecked() ? 1 : 0;
    p.DarstellungAbsolut = m_chkDarstellung->isChecked() ? 1 : 0;
    // Firmware 72 to 79 carries profile and summer time; list index 6 becomes profile 7, and no
    // choice (-1) becomes 0. Below 72 neither field is written, so p keeps what the caller put
    // there.
    if (p.SWVersion >= 72 && p.SWVersion <= 79) {
        p.ProfibusProfil = uint8_t(m_cmbProfil->currentIndex() + 1);
        p.Sommerzeit = m_chkSommerzeit->isChecked() ? 1 : 0;
    } else if (p.SWVersion >= 80) {
        // These firmware versions have no fieldbus profile; the summer-time field is the control
        // functions' (the acknowledge input).
        p.ProfibusProfil = 0;
    }
    // Each line's list index is translated into a global display id in the "Display" table under
    // the formatted version; a result isByte rejects (for instance -1) is stored as 0.
    IDeviceLookup& db = m_ctx.ixoKyrInfo();
    const QString key = ixo::FWByteToFormatedString(p.SWVersion);
    for (int i = 0; i < 6; ++i) {
        const int z = db.TransIxoIdxGlobal(QStringLiteral("Display"), key, m_cmbListe[i]->currentIndex());
        p.Zeile[i] = pageformat::isByte(z) ? uint8_t(z) : 0;
    }
}

std::optional<IxoSettingsPage::Unchosen> IxoSettingsPage::unchosenList() const
{
    const auto unchosen = [](const QComboBox* list) { return list && list->count() > 0 && list->currentIndex() < 0; };
    if (unchosen(m_cmbSprache))
        return Unchosen{70, m_cmbSprache};
    for (int i = 0; i < 6; ++i)
        if (unchosen(m_cmbListe[i]))
            return Unchosen{73 + i, m_cmbListe[i]};
    return std::nullopt;
}

QString IxoSettingsPage::serialNumberText() const
{
    return m_txtSNVal->text();
}

void IxoSettingsPage::show(const Ixo_ParameterType& r)
{
    // Pads to two digits, so 5 becomes "05".
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // The clock is shown only when day, month and year are all nonzero; otherwise the label keeps
    // its earlier text. Jahr is an offset from 2000 padded to four digits, and hours are not
    // padded, giving for example "9:05:03".
    if (r.Tag != 0 && r.Monat != 0 && r.Jahr != 0)
        Update_txtZeit(QStringLiteral("%1-%2-%3").arg(r.Jahr + 2000, 4, 10, QLatin1Char('0')).arg(two(r.Monat), two(r.Tag)),
                       QStringLiteral("%1:%2:%3").arg(r.Stunden).arg(two(r.Minuten), two(r.Sekunden)));
    // The version's language list and group state are rebuilt before any index is set, so the
    // indices below refer to the new lists.
    Fill_cmbSprache(r.SWVersion);
    Enable_Einstellungen(r.SWVersion);
    m_txtFirmwareVal->setText(ixo::FWByteToString(r.SWVersion));
    {
        // Choosing the version here is no user's choice.
        QScopedValueRollback byCode(m_bVersionByCode, true);
        // Only an exact text match is chosen; an unlisted version leaves the list's earlier choice
        // in place.
        const int i = m_cmbFirmwareVer->findText(m_txtFirmwareVal->text(), Qt::MatchExactly);
        if (i >= 0)
            m_cmbFirmwareVer->setCurrentIndex(i);
    }
    m_txtSNVal->setText(QString::number(r.Seriennr_Start));
    {
        // Writing the password boxes is no keystroke.
        QScopedValueRollback byCode(m_bPasswordByCode, true);
        // The record's password also becomes the validated value, shown padded so that 42 reads
        // "0042".
        m_lPasswort = r.Passwort;
        const QString shown = QStringLiteral("%1").arg(r.Passwort, 4, 10, QLatin1Char('0'));
        m_txtPasswortVal[0]->setText(shown);
        m_txtPasswortVal[1]->setText(shown);
        m_chkPasswortactive->setChecked(r.Passwort > 0);
    }
    // A language beyond the firmware's list chooses none: the list offers no entry for it.
    m_cmbSprache->setCurrentIndex(r.LanguageID < m_cmbSprache->count() ? r.LanguageID : -1);
    // Profile 1 to the list's count maps to index minus 1, so with seven entries profile 7 becomes
    // index 6; 0 or anything larger shows no choice. Below 72 the list is not touched.
    if (r.SWVersion >= 72 && r.SWVersion <= 79)
        m_cmbProfil->setCurrentIndex(r.ProfibusProfil >= 1 && r.ProfibusProfil <= m_cmbProfil->count() ? r.ProfibusProfil - 1 : -1);
    else if (r.SWVersion >= 80)
        // These firmware versions have no fieldbus profile: the download sends none (0), and
        // the greyed list shows none.
        m_cmbProfil->setCurrentIndex(-1);

    // Rebuilding leaves each list with its first entry chosen when it has entries.
    Create_cmbListe(r.SWVersion);
    IDeviceLookup& db = m_ctx.ixoKyrInfo();
    const QString key = ixo::FWByteToFormatedString(r.SWVersion);
    const QString display = QStringLiteral("Display");
    // A line's global id is mapped to a list index. If that index is out of range, the index of
    // global id 0 is tried; if that fails too, the list keeps what Create_cmbListe left. On an
    // empty list count()-1 is -1, so nothing is chosen.
    for (int i = 0; i < 6; ++i) {
        QComboBox* list = m_cmbListe[i];
        int idx = db.TransIxoGlobalIdx(display, key, r.Zeile[i]);
        if (!(pageformat::isByte(idx) && idx <= list->count() - 1))
            idx = db.TransIxoGlobalIdx(display, key, 0);
        if (pageformat::isByte(idx) && idx <= list->count() - 1)
            list->setCurrentIndex(idx);
    }
    // Summer time is shown only for 72 to 79; for 80 and up it is cleared, and below 72 it is left
    // unchanged.
    if (r.SWVersion >= 72 && r.SWVersion <= 79)
        m_chkSommerzeit->setChecked(r.Sommerzeit != 0);
    else if (r.SWVersion >= 80)
        m_chkSommerzeit->setChecked(false);
    m_chkAnlaufverhalten->setChecked(r.AnlaufHalt != 0);
    m_chkDarstellung->setChecked(r.DarstellungAbsolut != 0);
}

// ---------------------------------------------------------------------------------------------
// Lists

void IxoSettingsPage::InitPageIxoGeneralParam()
{
    m_ctx.traceRoutine("InitPageIxoGeneralParam");
    m_ctx.guarded(QStringLiteral("InitPageIxoGeneralParam"), [&] {
        // Empty date and time reset the clock line.
        Update_txtZeit(QString(), QString());
        m_cmbSprache->clear();
        // All six language names are offered here whatever the firmware; show later narrows the
        // list with Fill_cmbSprache.
        for (int n = 1; n <= 6; ++n)
            m_cmbSprache->addItem(controltexts::GetResText2(QStringLiteral("SprachenIxo"), n));
        m_cmbSprache->setCurrentIndex(0);
        // The profile list holds "1" to "7", and index 6 (profile 7) is chosen by default.
        m_cmbProfil->clear();
        for (int n = 1; n <= 7; ++n)
            m_cmbProfil->addItem(QString::number(n));
        m_cmbProfil->setCurrentIndex(6);
        // The display lists are built only when a data layer is bound, for the version of its
        // present record.
        if (IIxoDataLayer* layer = m_ctx.dataLayerIxo())
            Create_cmbListe(layer->AktIxoParam().SWVersion);
    });
}

void IxoSettingsPage::Fill_cmbFirmwareVer()
{
    // Without a data layer the list stays empty and is disabled below.
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    m_cmbFirmwareVer->clear();
    if (layer) {
        IDeviceLookup& db = m_ctx.ixoKyrInfo();
        for (const QString& entry : db.GetSupportedIxoVersions()) {
            // An entry may carry a date after ';'; only the part before the first ';' is listed.
            const int cut = entry.indexOf(QLatin1Char(';'));
            // An entry without its date is taken whole.
            m_cmbFirmwareVer->addItem(cut < 0 ? entry : entry.left(cut));
        }
    }
    m_cmbFirmwareVer->setEnabled(m_cmbFirmwareVer->count() > 0);
    if (m_cmbFirmwareVer->count() > 0 && layer) {
        // The present record's version is chosen only when it is listed exactly.
        const int i = m_cmbFirmwareVer->findText(ixo::FWByteToString(layer->AktIxoParam().SWVersion), Qt::MatchExactly);
        if (i >= 0)
            m_cmbFirmwareVer->setCurrentIndex(i);
    }
}

void IxoSettingsPage::Create_cmbListe(int fw)
{
    m_ctx.guarded(QStringLiteral("Create_cmbListe"), [&] {
        // Without a data layer the lists are left as they were, not cleared.
        if (!m_ctx.dataLayerIxo())
            return;
        IDeviceLookup& db = m_ctx.ixoKyrInfo();
        const QString key = ixo::FWByteToFormatedString(uint8_t(fw));
        const QString table = QStringLiteral("Display");
        // All six lists get the same entries. Local indices from start to end are translated to
        // global ids, and names with empty text are skipped; each item's data holds its global id,
        // while collect and show translate by list index.
        for (QComboBox* list : m_cmbListe) {
            list->clear();
            const int s = db.TransIxoGetStart(table, key);
            const int e = db.TransIxoGetEndDisplay(table, key);
            // If either bound fails isByte, the list stays empty.
            if (pageformat::isByte(s) && pageformat::isByte(e)) {
                for (int j = s; j <= e; ++j) {
                    const int g = db.TransIxoIdxGlobal(table, key, j);
                    const QString t = controltexts::GetResText2(QStringLiteral("DefaultDisplay"), g);
                    if (!t.isEmpty())
                        list->addItem(t, g);
                }
            }
            if (list->count() > 0)
                list->setCurrentIndex(0);
        }
    });
}

// Languages are numbered 1 to 6. Firmware 72 to 79 supports all six; 80 to 85 and 88 support the
// first five; 86 and 89 or higher support 1, 2, 4 and 5. Below 72, and at 87, none are supported,
// so the language list ends up empty.
bool IxoSettingsPage::IsSpracheSupported(int n, uint8_t fw)
{
    if (n < 1 || n > 6)
        return false;
    if (fw >= 72 && fw <= 79)
        return true;
    if ((fw >= 80 && fw <= 85) || fw == 88)
        return n <= 5;
    if (fw == 86 || fw >= 89)
        return n == 1 || n == 2 || n == 4 || n == 5;
    return false;
}

void IxoSettingsPage::Fill_cmbSprache(uint8_t fw)
{
    m_cmbSprache->clear();
    // Entries keep ascending language order, so for firmware 86 the list holds four names and
    // index 2 is language 4.
    for (int n = 1; n <= 6; ++n)
        if (IsSpracheSupported(n, fw))
            m_cmbSprache->addItem(controltexts::GetResText2(QStringLiteral("SprachenIxo"), n));
}

void IxoSettingsPage::Enable_Einstellungen(uint8_t fw)
{
    // Below 72 the group's enabled state is left as it was.
    if (fw < 72)
        return;
    const bool on = fw <= 79;
    // Nothing is set when the group and the profile list already match the band.
    if (m_frmEinstellungen->isEnabled() == on && m_cmbProfil->isEnabled() == on)
        return;
    for (QWidget* w : {static_cast<QWidget*>(m_frmEinstellungen), static_cast<QWidget*>(m_chkSommerzeit),
                       static_cast<QWidget*>(m_cmbProfil), static_cast<QWidget*>(m_lblProfil)})
        w->setEnabled(on);
}

// ---------------------------------------------------------------------------------------------
// Password and serial number

QString IxoSettingsPage::passwordTitle(bool keepColon) const
{
    // Text 67 is the password label's caption from build; its colon is dropped unless keepColon is
    // set.
    QString t = controltexts::GetText(67);
    if (!keepColon)
        t.remove(QLatin1Char(':'));
    return t;
}

bool IxoSettingsPage::Check_IxoPasswort(const QString& text)
{
    // Exactly four ASCII digits: "0042" passes, while "42" and "4a21" fail.
    return text.size() == 4 && std::all_of(text.begin(), text.end(), isDigit);
}

void IxoSettingsPage::txtPasswortVal_Change(int index)
{
    // Ignored while code writes the boxes or while a check is running, since setText below would
    // otherwise run this again.
    if (m_bPasswordByCode || m_bInPasswordCheck)
        return;
    // Shortening the box below raises this change again.
    QScopedValueRollback guard(m_bInPasswordCheck, true);
    m_ctx.guarded(QStringLiteral("txtPasswortVal_Change"), [&] {
        // Typing in the confirmation box only forgets the remembered entry text, so the next
        // change in the entry box is checked again.
        if (index == 1) {
            m_strLastPasswordText.clear();
            return;
        }
        QLineEdit* box = m_txtPasswortVal[0];
        QString text = box->text();
        // Only a text that sorts after the last checked one is checked, as when "12" grows to
        // "123"; deleting back to "12" sorts lower and passes unchecked.
        if (!(text > m_strLastPasswordText))
            return;
        // A fifth character is dropped with a message; the box's four-character limit normally
        // stops typing beyond that.
        if (text.size() > 4) {
            MsgBox(controltexts::GetText(304), vb::vbOKOnly, passwordTitle(false));
            text.chop(1);
            box->setText(text);
        } else if (!isDigit(text.back())) {
            MsgBox(controltexts::GetText(303), vb::vbOKOnly, passwordTitle(false));
            box->setFocus();
            if (text.size() < 2)
                text.clear();
            else
                text.chop(1);
            box->setText(text);
        }
        m_strLastPasswordText = box->text();
        // A complete four-character entry moves the focus to the confirmation, which is emptied
        // for retyping.
        if (box->text().size() == 4) {
            m_txtPasswortVal[1]->setFocus();
            m_txtPasswortVal[1]->clear();
        }
    });
}

bool IxoSettingsPage::txtPasswortVal_Validate(int index)
{
    // Returns false, accepting the box, while code writes the boxes or a check runs.
    if (m_bPasswordByCode || m_bInPasswordCheck)
        return false;
    // The message box takes the focus and would finish the editing again.
    QScopedValueRollback guard(m_bInPasswordCheck, true);
    if (index == 0) {
        // An entry shorter than four characters is refused and keeps the focus.
        if (m_txtPasswortVal[0]->text().size() < 4) {
            MsgBox(controltexts::GetText(303), vb::vbOKOnly, passwordTitle(false));
            m_txtPasswortVal[0]->setFocus();
            return true;
        }
        return false;
    }
    // Only the confirmation box commits: "0042" becomes 42, and "0000" becomes 0, which clears the
    // active box.
    if (Passwort_Validate()) {
        m_lPasswort = m_txtPasswortVal[0]->text().toInt();
        // The box says whether the next download sets a password.
        m_chkPasswortactive->setChecked(m_lPasswort > 0);
        return false;
    }
    return true;
}

bool IxoSettingsPage::Passwort_Validate()
{
    // ok stays false when a check fails or the guarded call raises an error.
    bool ok = false;
    m_ctx.guarded(QStringLiteral("Passwort_Validate"), [&] {
        QLineEdit* entry = m_txtPasswortVal[0];
        QLineEdit* confirm = m_txtPasswortVal[1];
        // An entry that is not four digits loses its last character and keeps the focus; this
        // message's title keeps the colon.
        if (!Check_IxoPasswort(entry->text())) {
            MsgBox(controltexts::GetText(303), vb::vbOKOnly, passwordTitle(true));
            entry->setFocus();
            QString t = entry->text();
            if (t.size() <= 1)
                t.clear();
            else
                t.chop(1);
            entry->setText(t);
            return;
        }
        // On a mismatch, OK empties the confirmation for retyping, and Cancel writes the last
        // validated password back into both boxes.
        if (confirm->text() != entry->text()) {
            const QString crlf = QStringLiteral("\r\n");
            const int answer = MsgBox(controltexts::GetText(305) + crlf + controltexts::GetText(307) + crlf +
                                          controltexts::GetText(308),
                                      vb::vbOKCancel | vb::vbExclamation, passwordTitle(false));
            if (answer == vb::vbOK) {
                confirm->setFocus();
                confirm->clear();
            } else {
                QScopedValueRollback byCode(m_bPasswordByCode, true);
                const QString shown = QStringLiteral("%1").arg(m_lPasswort, 4, 10, QLatin1Char('0'));
                entry->setText(shown);
                confirm->setText(shown);
            }
            return;
        }
        ok = true;
    });
    return ok;
}

void IxoSettingsPage::txtSNVal_Change()
{
    m_ctx.guarded(QStringLiteral("txtSNVal_Change"), [&] {
        QString t = m_txtSNVal->text();
        // Accepted while the last typed character is a digit. Otherwise that character is dropped,
        // so "12x" becomes "12", a single character becomes empty, and an empty box is rewritten
        // without a message.
        if (!t.isEmpty() && isDigit(t.back()))
            return;
        if (!t.isEmpty())
            MsgBox(controltexts::GetText(306), vb::vbOKOnly, controltexts::GetText(69));
        if (t.size() < 2)
            t.clear();
        else
            t.chop(1);
        m_txtSNVal->setText(t);
    });
}

bool IxoSettingsPage::txtSNVal_Validate()
{
    const QString t = m_txtSNVal->text().trimmed();
    // The trimmed text must be all ASCII digits, fit a qlonglong and be at most 16777215, the
    // largest 24-bit value; so "" and "16777216" are refused.
    bool ok = !t.isEmpty() && std::all_of(t.begin(), t.end(), isDigit);
    if (ok) {
        bool fits = false;
        const qlonglong v = t.toLongLong(&fits);
        ok = fits && v <= 16777215;
    }
    if (ok)
        return false;
    // A refused number empties the box and keeps the focus, so the box is refused again until a
    // valid number is typed.
    MsgBox(controltexts::GetText(306), vb::vbOKOnly, controltexts::GetText(69));
    m_txtSNVal->clear();
    m_txtSNVal->setFocus();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The Ixo firmware page: the download monitor lists the progress lines of the firmware
// operations; the delete and load buttons empty it before they ask the host to start one.

void IxoSettingsPage::buildFirmwarePage()
{
    QWidget* f = m_ctx.frame(PageRow::IxoFirmware);
    // Delete and load buttons: each empties the monitor and raises the firmware event.
    using controltexts::placeBound;
    m_CmdFWDelete = placeBound<QPushButton>(f, QStringLiteral("CmdFWDelete"), QRect(20, 480, 160, 28), 17, 472);
    m_CmdFWLaden = placeBound<QPushButton>(f, QStringLiteral("CmdFWLaden"), QRect(200, 480, 160, 28), 16, 471);
    // Both buttons share one handler. mode is copied into the capture because a structured binding
    // cannot be captured by a lambda before C++20.
    for (const auto& [button, mode] : {std::pair{m_CmdFWDelete, FW_Delete}, std::pair{m_CmdFWLaden, FW_Update}}) {
        connect(button, &QPushButton::clicked, this, [this, mode = mode] {
            TextToMonitor(QString());
            emit m_ctx.events().fwUpdate(mode);
        });
    }
    // Applies the link state recorded before the page existed.
    setFirmwareButtonsEnabled(m_bFirmwareButtons);
    placeBound<QLabel>(f, QStringLiteral("lblMon"), QRect(20, 44, 450, 18), 15, 0);
    m_DebugWnd = placeBound<QListWidget>(f, QStringLiteral("DebugWnd"), QRect(20, 64, 450, 404), 0, 470);
}

void IxoSettingsPage::onIxoLinkState(LinkState state)
{
    if (state == Offline)
        setFirmwareButtonsEnabled(true);
    else if (state == TryConnect)
        setFirmwareButtonsEnabled(false);
}

void IxoSettingsPage::setFirmwareButtonsEnabled(bool on)
{
    // The state is stored even before the buttons exist; both buttons are created together, so
    // checking one is enough.
    m_bFirmwareButtons = on;
    if (m_CmdFWDelete) {
        m_CmdFWDelete->setEnabled(on);
        m_CmdFWLaden->setEnabled(on);
    }
}

void IxoSettingsPage::TextToMonitor(const QString& strText)
{
    // The monitor must already be built by buildFirmwarePage, since it is used without a null
    // check.
    if (strText.isEmpty()) {
        m_DebugWnd->clear();
        return;
    }
    m_DebugWnd->addItem(strText);
    // Scrolling keeps the newest progress line in view.
    m_DebugWnd->scrollToBottom();
}
