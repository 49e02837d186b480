// The identification page and the comment page: building, refreshing, applying a comment.

#include "breaker_data/cdatalayer.h"
#include "interfaces/projectfiles.h"
#include "interfaces/ixodatalayer.h"
#include "main_control/controltexts.h"
#include "main_control/ixorecord.h"
#include "main_control/identificationpage.h"
#include "main_control/main_controllog.h"
#include "main_control/pageevents.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/outsidetext.h"
#include "platform/regfunctions.h"
#include "platform/vb.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The page is refreshed on every data change; a box whose text is already right is not written
// again (writing re-lays out and repaints it, and drops the user's selection in it).
template <typename Box>
void setTextIfChanged(Box* box, const QString& text)
{
    // Plain-text edits are compared and written through toPlainText/setPlainText, and line edits
    // through text/setText; the choice is made at compile time.
    if constexpr (requires { box->toPlainText(); }) {
        if (box->toPlainText() != text)
            box->setPlainText(text);
    } else {
        if (box->text() != text)
            box->setText(text);
    }
}

// The longest text of the three editable comment fields. The locked date and time boxes get no
// bound.
constexpr int kCommentFieldLength = 30;
// The user information was cut back to the longest a project keeps.
constexpr int kTextUserInfoBound = 10720;
constexpr int kTextApplyTypedComment = 11200;  // apply the typed comment before printing or saving?

} // namespace

// Both handlers are connected once, for the page's whole life.
IdentificationPage::IdentificationPage(PageContext& ctx) : m_ctx(ctx)
{
    PageEvents& events = ctx.events();
    // The live-data page clears the device values of this page with its own.
    connect(&events, &PageEvents::deviceValuesCleared, this, &IdentificationPage::clearDeviceData);
    // The comment page is read again whenever the Ixo comment is announced.
    connect(&events, &PageEvents::ixoCommentDue, this, &IdentificationPage::UpdatePageComment);
}

// Resetting the remembered snapshot makes the next UpdatePageIdentifikation write the boxes again.
// Otherwise the unchanged data would return early and leave the device type in the old language.
void IdentificationPage::languageChanged()
{
    // The type of device is a text of the language.
    m_shownIdentification.reset();
    if (m_ctx.device() == pages::DeviceBreaker)
        UpdatePageIdentifikation();
}

// Returns the name of the refresh it ran. Only the comment row is refreshed, and it is read again
// on every showing; other rows get an empty name.
QString IdentificationPage::shown(PageRow row)
{
    if (row != PageRow::Comment)
        return {};
    UpdatePageComment();
    return QStringLiteral("UpdatePageComment");
}

// Creates every widget of both pages inside the frames of the context. bindTexts at the end finds
// them by object name, so a renamed object also has to be renamed there.
void IdentificationPage::buildIdentificationPages()
{
    auto box = [](QWidget* parent, const QString& name, const QRect& r) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(name);
        b->setGeometry(r);
        b->setReadOnly(true);
        return b;
    };
    auto label = [](QWidget* parent, const QString& name, const QRect& r) {
        auto* l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };

    // Identification: the device frame and the module frame.
    m_frmDevice = new QGroupBox(m_ctx.frame(PageRow::Identification));
    m_frmDevice->setObjectName(QStringLiteral("frmDevice"));
    m_frmDevice->setGeometry(12, 24, 460, 270);
    struct DeviceRow {
        QLineEdit** box;
        const char* name;
        int label;
    };
    // A label's object name takes the row's label number, while its position comes from the row
    // index. For example, txtPolzahl is the fifth row at y = 24 + 4*30 = 144, and its label is
    // named lblDevice_2.
    const std::array<DeviceRow, 8> rows{{{&m_txtBaugruppe, "txtBaugruppe", 0},
                                         {&m_txtGeraetetyp, "txtGeraetetyp", 1},
                                         {&m_txtGeraet, "txtGeraet", 3},
                                         {&m_txtIn, "txtIn", 4},
                                         {&m_txtPolzahl, "txtPolzahl", 2},
                                         {&m_txtNullstrom, "txtNullstrom", 5},
                                         {&m_txtSerialNo, "txtSerialNo", 6},
                                         {&m_txtSWDeviceVal, "txtSWDeviceVal", 7}}};
    // The first four boxes start at "---" and the others at "-", the same as clearDeviceData
    // writes.
    for (int i = 0; i < int(rows.size()); ++i) {
        label(m_frmDevice, QStringLiteral("lblDevice_%1").arg(rows[i].label), QRect(12, 24 + i * 30, 200, 24));
        *rows[i].box = box(m_frmDevice, QLatin1String(rows[i].name), QRect(220, 24 + i * 30, 228, 24));
        (*rows[i].box)->setText(i < 4 ? QStringLiteral("---") : QStringLiteral("-"));
    }
    m_frmModul = new QGroupBox(m_ctx.frame(PageRow::Identification));
    m_frmModul->setObjectName(QStringLiteral("frmModul"));
    m_frmModul->setGeometry(12, 304, 460, 150);
    label(m_frmModul, QStringLiteral("lblModul_0"), QRect(12, 24, 200, 24));
    // The module type takes a two-line plain-text box, because its text can be longer than one
    // line.
    m_txtModultypVal = new QPlainTextEdit(m_frmModul);
    m_txtModultypVal->setObjectName(QStringLiteral("txtModultypVal"));
    m_txtModultypVal->setGeometry(220, 24, 228, 48);
    m_txtModultypVal->setReadOnly(true);
    m_txtModultypVal->setPlainText(QStringLiteral("-"));
    label(m_frmModul, QStringLiteral("lblModul_1"), QRect(12, 80, 200, 24));
    m_txtModulSWVal = box(m_frmModul, QStringLiteral("txtModulSWVal"), QRect(220, 80, 228, 24));
    m_txtModulSWVal->setText(QStringLiteral("-"));
    // The hardware label is kept so that it can be hidden together with its box.
    m_lblModulHW = label(m_frmModul, QStringLiteral("lblModul_2"), QRect(12, 110, 200, 24));
    m_txtModulHWVal = box(m_frmModul, QStringLiteral("txtModulHWVal"), QRect(220, 110, 228, 24));
    m_txtModulHWVal->setText(QStringLiteral("-"));

    // Comment page.
    auto field = [&](const QString& name, const QString& labelName, int y, bool locked) {
        label(m_ctx.frame(PageRow::Comment), labelName, QRect(12, y, 160, 24));
        QLineEdit* b = box(m_ctx.frame(PageRow::Comment), name, QRect(180, y, 290, 24));
        b->setReadOnly(locked);
        if (!locked)
            b->setMaxLength(kCommentFieldLength);
        return b;
    };
    m_txtBezeichn = field(QStringLiteral("txtBezeichn"), QStringLiteral("lblBezeichn"), 30, false);
    m_txtKennz = field(QStringLiteral("txtKennz"), QStringLiteral("lblKennz"), 62, false);
    m_txtAutor = field(QStringLiteral("txtAutor"), QStringLiteral("lblAutor"), 94, false);
    m_txtDate = field(QStringLiteral("txtDate"), QStringLiteral("lblDate"), 126, true);
    m_txtUhrzeit = field(QStringLiteral("txtUhrzeit"), QStringLiteral("lblUhrzeit"), 158, true);
    label(m_ctx.frame(PageRow::Comment), QStringLiteral("lblUserInfo"), QRect(12, 190, 160, 24));
    m_txtUserInfo = new QPlainTextEdit(m_ctx.frame(PageRow::Comment));
    m_txtUserInfo->setObjectName(QStringLiteral("txtUserInfo"));
    m_txtUserInfo->setGeometry(12, 216, 458, 220);
    // No wrapping and always-on scroll bars, so long lines scroll instead of breaking.
    m_txtUserInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtUserInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtUserInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_cmdApplyComment = new QPushButton(m_ctx.frame(PageRow::Comment));
    m_cmdApplyComment->setObjectName(QStringLiteral("cmdApplyComment"));
    m_cmdApplyComment->setGeometry(310, 446, 160, 28);
    connect(m_cmdApplyComment, &QPushButton::clicked, this, [this] { cmdApplyComment_Click(); });
    // textEdited is emitted only for user edits, so setText during a refresh is not recorded as
    // typing.
    for (QLineEdit* typed : {m_txtBezeichn, m_txtKennz, m_txtAutor})
        connect(typed, &QLineEdit::textEdited, this, [this] { keepTypedComment(); });
    // Records where the last change inserted text and how much; boundTypedUserInfo cuts only out
    // of that insert.
    connect(m_txtUserInfo->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        m_insertedAt = position;
        m_inserted = added;
    });
    // textChanged is also emitted by setPlainText. m_writingComment is set around every write by
    // the code, so only the user's edits are bounded and kept.
    connect(m_txtUserInfo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_writingComment)
            return;
        boundTypedUserInfo();
        keepTypedComment();
    });
    bindTexts();
}

namespace {
// The index of a device mode in the comment page's per-mode state; -1 for none.
int modeIndex(int16_t device)
{
    // Breaker maps to 0 and Ixo maps to 1; any other device maps to -1 and keeps no comment state.
    return device == pages::DeviceBreaker ? 0 : device == pages::DeviceIxo ? 1 : -1;
}
} // namespace

// Keeps a copy of the page's comment fields per device mode, but only once a record has been shown
// for that mode.
void IdentificationPage::keepTypedComment()
{
    const int mode = modeIndex(m_ctx.device());
    if (mode < 0 || !m_shownRecord[mode])
        return;
    TypedComment typed;
    // The record and the breaker of an earlier copy are carried over. Later comparisons are then
    // made against the record as it was when typing began.
    typed.record = m_typed[mode] ? m_typed[mode]->record : *m_shownRecord[mode];
    if (mode == 0)
        typed.breaker = m_typed[mode] ? m_typed[mode]->breaker : breakerShown();
    typed.designation = m_txtBezeichn->text();
    typed.plant = m_txtKennz->text();
    typed.author = m_txtAutor->text();
    typed.info = userInfoOfPage();
    m_typed[mode] = typed;
}

// Joins the text into one string with kUserInfoLineBreak for every break, both between paragraphs
// and inside a paragraph.
QString IdentificationPage::userInfoOfPage() const
{
    // The raw text keeps what the box's plain text would change (a no-break space becomes a
    // blank there); its blocks are joined by paragraph separators, and Shift+Return puts a line
    // separator into a block.
    QString info = m_txtUserInfo->document()->toRawText();
    info.replace(QChar(QChar::ParagraphSeparator), kUserInfoLineBreak);
    info.replace(QChar(QChar::LineSeparator), kUserInfoLineBreak);
    return info;
}

// The box is written only when its text differs, so the cursor and the selection stay put during a
// refresh.
void IdentificationPage::showUserInfo(const QString& info)
{
    if (userInfoOfPage() != info)
        m_txtUserInfo->setPlainText(info);
}

// Example: a paste of 10 characters ending at position 50 leaves the text 7 over the bound.
// insertedEnd is 50 and cut = min(7, 10, 50) = 7, so positions 43 to 49 are removed and the first
// 3 pasted characters stay. If the text is already 20 over and one character is typed, only that
// character is removed. A deletion inserts nothing and returns early.
void IdentificationPage::boundTypedUserInfo()
{
    QTextDocument* document = m_txtUserInfo->document();
    // characterCount() counts the closing paragraph separator, so one is taken off.
    const int end = document->characterCount() - 1;  // the last paragraph's end is no character
    const int excess = end - kMaxUserInformation;
    if (excess <= 0 || m_inserted <= 0)
        return;
    // Out of what this edit put in, from its end: a text beyond the bound that came from a file
    // stays as it is, and only shortening it is taken.
    const int insertedEnd = std::min(m_insertedAt + m_inserted, end);
    const int cut = std::min({excess, m_inserted, insertedEnd});
    {
        // The guard makes the removal's own textChanged return early. The outer handler then keeps
        // the shortened text through keepTypedComment.
        QScopedValueRollback writing(m_writingComment, true);
        QTextCursor cursor(document);
        cursor.setPosition(insertedEnd - cut);
        cursor.setPosition(insertedEnd, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Cleared so that a later change without a new insert does not cut again.
    m_inserted = 0;
    qCInfo(lcMainControl) << "user information bounded to" << kMaxUserInformation << "characters";
    MsgBox(controltexts::GetText(kTextUserInfoBound).arg(kMaxUserInformation), vb::vbInformation, ProgramTitle());
}

// A device that is neither a breaker nor an Ixo is ignored.
void IdentificationPage::dropTypedComment(int16_t device)
{
    if (const int mode = modeIndex(device); mode >= 0)
        m_typed[mode].reset();
}

// The serial number of the breaker in the data layer. There is none with no data layer or with an
// undefined device type.
std::optional<int32_t> IdentificationPage::breakerShown() const
{
    const CDataLayer* layer = m_ctx.dataLayer();
    if (!layer || layer->DeviceData().iGeraetetyp == Geraetetype_undef)
        return std::nullopt;
    return layer->DeviceData().Seriennummer;
}

// A copy typed before any breaker was known is assigned to the breaker shown now. A copy for a
// different serial number is dropped, and the page is re-read if the breaker mode is showing.
void IdentificationPage::dropCommentTypedForAnotherBreaker()
{
    std::optional<TypedComment>& typed = m_typed[0];
    const std::optional<int32_t> shown = breakerShown();
    if (!typed || !shown)
        return;
    if (!typed->breaker) {
        typed->breaker = shown;
    } else if (*typed->breaker != *shown) {
        typed.reset();
        if (m_ctx.device() == pages::DeviceBreaker)
            UpdatePageComment();
    }
}

// Returns false only when the user cancels. It returns true when nothing was typed, when the typed
// fields equal the record, after Yes (which applies the comment) and after No (which keeps the
// typed copy).
bool IdentificationPage::settleTypedComment()
{
    const int mode = modeIndex(m_ctx.device());
    if (mode < 0 || !m_typed[mode])
        return true;
    const TypedComment& typed = *m_typed[mode];
    // Typed back to what the record holds: nothing would be left out.
    if (typed.designation == typed.record[0] && typed.plant == typed.record[1] && typed.author == typed.record[2]
        && typed.info == typed.record[5])
        return true;
    // Cancel, and any answer other than Yes or No, stops the caller.
    switch (MsgBox(controltexts::GetText(kTextApplyTypedComment), vb::vbYesNoCancel | vb::vbQuestion, ProgramTitle())) {
    case vb::vbYes:
        cmdApplyComment_Click();
        return true;
    case vb::vbNo:
        return true;
    default:
        return false;
    }
}

// Looks each widget up by object name under the control widget; a name that is not found is logged
// and skipped.
void IdentificationPage::bindTexts()
{
    auto bind = [&](const QString& name, int caption, int toolTip) {
        if (QWidget* w = m_ctx.controlWidget()->findChild<QWidget*>(name))
            controltexts::bindTexts(w, caption, toolTip);
        else
            qCWarning(lcMainControl) << "no control" << name << "to bind its texts to";
    };
    // Identification.
    bind(QStringLiteral("frmDevice"), 1, 0);
    // Indexed by the number in the label's object name, not by row order; the two orders differ
    // for rows two to four.
    const std::array<int, 8> deviceLabels{63, 56, 91, 57, 58, 59, 60, 66};
    for (int i = 0; i < 8; ++i)
        bind(QStringLiteral("lblDevice_%1").arg(i), deviceLabels[i], 0);
    bind(QStringLiteral("frmModul"), 274, 0);
    bind(QStringLiteral("lblModul_0"), 63, 0);
    bind(QStringLiteral("lblModul_1"), 66, 0);
    bind(QStringLiteral("lblModul_2"), 64, 0);
    const std::array<std::pair<const char*, int>, 11> deviceBoxes{{{"txtBaugruppe", 330},
                                                                   {"txtGeraetetyp", 331},
                                                                   {"txtGeraet", 332},
                                                                   {"txtIn", 333},
                                                                   {"txtPolzahl", 334},
                                                                   {"txtNullstrom", 335},
                                                                   {"txtSerialNo", 336},
                                                                   {"txtSWDeviceVal", 337},
                                                                   {"txtModultypVal", 338},
                                                                   {"txtModulHWVal", 339},
                                                                   {"txtModulSWVal", 340}}};
    for (const auto& [name, tip] : deviceBoxes)
        bind(QLatin1String(name), 0, tip);
    // Comment.
    const std::array<std::tuple<const char*, int, int>, 12> comment{{{"lblKennz", 48, 0},
                                                                     {"lblAutor", 49, 0},
                                                                     {"lblDate", 50, 0},
                                                                     {"lblUhrzeit", 51, 0},
                                                                     {"lblUserInfo", 52, 0},
                                                                     {"cmdApplyComment", 53, 354},
                                                                     {"lblBezeichn", 90, 0},
                                                                     {"txtBezeichn", 0, 350},
                                                                     {"txtKennz", 0, 351},
                                                                     {"txtAutor", 0, 352},
                                                                     {"txtUserInfo", 0, 353},
                                                                     {"txtDate", 0, 0}}};
    for (const auto& [name, caption, tip] : comment)
        bind(QLatin1String(name), caption, tip);
}

// Builds a snapshot of the shown values and writes nothing when it equals the last one. Without
// present data (an empty module name or no data), the boxes stay as they are, but the signal and
// the snapshot still go out.
void IdentificationPage::UpdatePageIdentifikation()
{
    m_ctx.trace(QStringLiteral("UpdatePageIdentifikation()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("UpdatePageIdentifikation"), [&] {
        const DeviceDataType d = m_ctx.dataLayer()->DeviceData();
        const bool present = !d.strBaugruppe.isEmpty() && m_ctx.dataLayer()->AktDaten().DatenVorhanden;
        const ShownIdentification shown{d.strBaugruppe, d.strGeraetetyp, d.strGeraet, d.strNullstrom, d.VersionLS_SW,
                                        d.ModulTyp,     d.VersionModul_SW, d.VersionModul_HW, d.Iu, d.Polzahl,
                                        d.Seriennummer, present};
        if (shown == m_shownIdentification)
            return;
        if (present) {
            // Everything is worked out before the first box is written, so a value that cannot
            // be read leaves the page as it was.
            const QString deviceType = controltexts::GetText(103 + vb::CInt(vb::Val(d.strGeraetetyp)));
            // "0" means no module, and "1" is replaced by text 13; any other type is shown as it
            // is.
            const bool module = d.ModulTyp != QLatin1String("0");
            const QString moduleType = d.ModulTyp == QLatin1String("1") ? controltexts::GetText(13) : d.ModulTyp;
            // A hardware version is shown unless it is missing or reads as 0; a text that is no
            // number (a letter revision) is shown as it is.
            double hwNumber = 0;
            const QString hw = d.VersionModul_HW.trimmed();
            // A missing hardware version or one that reads as 0 hides the box, while "A" or "2" is
            // shown.
            const bool hwShown = !hw.isEmpty() && !(vb::tryCDbl(hw, &hwNumber) && hwNumber == 0);

            setTextIfChanged(m_txtBaugruppe, d.strBaugruppe);
            setTextIfChanged(m_txtGeraetetyp, deviceType);
            setTextIfChanged(m_txtGeraet, d.strGeraet);
            setTextIfChanged(m_txtIn, QString::number(d.Iu) + QStringLiteral(" A"));
            setTextIfChanged(m_txtPolzahl, QString::number(d.Polzahl));
            setTextIfChanged(m_txtNullstrom, d.strNullstrom);
            setTextIfChanged(m_txtSerialNo, QString::number(d.Seriennummer));
            setTextIfChanged(m_txtSWDeviceVal, d.VersionLS_SW);
            if (!module) {
                m_frmModul->setVisible(false);
                setTextIfChanged(m_txtModultypVal, QStringLiteral("-"));
                setTextIfChanged(m_txtModulSWVal, QStringLiteral("-"));
                setTextIfChanged(m_txtModulHWVal, QStringLiteral("-"));
            } else {
                m_frmModul->setVisible(true);
                setTextIfChanged(m_txtModultypVal, moduleType);
                setTextIfChanged(m_txtModulSWVal, d.VersionModul_SW);
                // The hardware box and its label hide together; a hidden box keeps its old text.
                m_txtModulHWVal->setVisible(hwShown);
                m_lblModulHW->setVisible(hwShown);
                if (hwShown)
                    setTextIfChanged(m_txtModulHWVal, d.VersionModul_HW);
            }
        }
        // Sent on every changed snapshot, with present telling whether the boxes were written.
        emit m_ctx.events().breakerTypeShown(outsidetext::line(d.strBaugruppe), present);
        // Remembered last: a failure above shows it again on the next cycle.
        m_shownIdentification = shown;
    });
}

// Both texts have to read as dates; otherwise neither is changed and the stored texts are shown as
// they are.
void IdentificationPage::Update_CommentsDateTime(QString& date, QString& time)
{
    m_ctx.guarded(QStringLiteral("Update_CommentsDateTime"), [&] {
        if (!vb::IsDate(date) || !vb::IsDate(time))
            return;
        time = pageformat::longTime(vb::CDate(time).time());
        date = pageformat::longDate(vb::CDate(date).date());
    });
}

// The show lambda runs only for the breaker and Ixo modes, so its mode index is never -1.
void IdentificationPage::UpdatePageComment()
{
    m_ctx.trace(QStringLiteral("UpdatePageComment()"));
    m_ctx.guarded(QStringLiteral("UpdatePageComment"), [&] {
        auto show = [&](const auto& c, const std::function<std::optional<QString>()>& emptyDesignation) {
            // Set while the boxes are written, so none of these writes counts as typing.
            QScopedValueRollback writing(m_writingComment, true);
            const int mode = modeIndex(m_ctx.device());
            const CommentTexts record{c.Bezeichnung, c.Anlagenkennzeichen, c.Autor, c.Datum, c.Uhrzeit, c.Benutzerinformation};
            m_shownRecord[mode] = record;
            // A typed copy is dropped when the record it started from has changed.
            if (m_typed[mode] && m_typed[mode]->record != record)
                m_typed[mode].reset();  // the record it edited changed
            QString date = c.Datum;
            QString time = c.Uhrzeit;
            Update_CommentsDateTime(date, time);
            // A typed copy is shown in place of the record, but the date and time always come from
            // the record.
            if (const std::optional<TypedComment>& typed = m_typed[mode]) {
                setTextIfChanged(m_txtBezeichn, typed->designation);
                setTextIfChanged(m_txtKennz, typed->plant);
                setTextIfChanged(m_txtAutor, typed->author);
                showUserInfo(typed->info);
            } else {
                if (!c.Bezeichnung.isEmpty()) {
                    m_txtBezeichn->setText(c.Bezeichnung);
                } else if (const auto replacement = emptyDesignation()) {
                    m_txtBezeichn->setText(*replacement);
                }
                m_txtKennz->setText(c.Anlagenkennzeichen);
                m_txtAutor->setText(c.Autor);
                showUserInfo(c.Benutzerinformation);
            }
            m_txtDate->setText(date);
            m_txtUhrzeit->setText(time);
        };
        if (m_ctx.device() == pages::DeviceBreaker) {
            if (!m_ctx.dataLayer())
                return;
            show(m_ctx.dataLayer()->Comments(), [&]() -> std::optional<QString> {
                if (m_ctx.dataLayer()->AktDaten().DatenVorhanden)
                    return m_ctx.dataLayer()->DeviceData().strBaugruppe;
                return std::nullopt;
            });
        } else if (m_ctx.device() == pages::DeviceIxo) {
            if (!m_ctx.dataLayerIxo())
                return;
            show(m_ctx.dataLayerIxo()->Comments(),
                 [&]() -> std::optional<QString> {
                     const IxoTypeChoice& type = m_ctx.ixoRecord().type();
                     return type.selected ? type.name : QString();
                 });
        }
    });
}

// Stamps the current time on the page in the long format and stores it as yyyy-MM-dd and HH:mm:ss.
// The record is then re-read through UpdatePageComment, outside the guarded block.
void IdentificationPage::cmdApplyComment_Click()
{
    m_ctx.trace(QStringLiteral("cmdApplyComment_Click-Methode"));
    m_ctx.guarded(QStringLiteral("cmdApplyComment_Click"), [&] {
        auto build = [&](auto c) {
            c.Bezeichnung = m_txtBezeichn->text();
            c.Anlagenkennzeichen = m_txtKennz->text();
            c.Autor = m_txtAutor->text();
            const QDateTime now = Clock::instance().now();
            m_txtDate->setText(pageformat::longDate(now.date()));
            c.Datum = now.date().toString(QStringLiteral("yyyy-MM-dd"));
            m_txtUhrzeit->setText(pageformat::longTime(now.time()));
            c.Uhrzeit = now.time().toString(QStringLiteral("HH:mm:ss"));
            c.Benutzerinformation = userInfoOfPage();
            return c;
        };
        // Held while the comment is written to the data layer, so no change of the user
        // information box in that time is taken as typing.
        QScopedValueRollback writing(m_writingComment, true);
        if (m_ctx.device() == pages::DeviceBreaker && m_ctx.dataLayer())
            m_ctx.dataLayer()->setComments(build(CommentType{}));
        else if (m_ctx.device() == pages::DeviceIxo && m_ctx.dataLayerIxo())
            m_ctx.dataLayerIxo()->setComments(build(CommentTypeIxo{}));
        // The typed copy is dropped, so the refresh that follows shows the stored record.
        dropTypedComment(m_ctx.device());
    });
    UpdatePageComment();
}

// Resetting the snapshot makes the next identification write every box again. The visibility of
// the module frame and of the hardware box is left as it was.
void IdentificationPage::clearDeviceData()
{
    m_shownIdentification.reset();  // the next identification is written whole
    for (QLineEdit* box : {m_txtBaugruppe, m_txtGeraetetyp, m_txtGeraet, m_txtIn})
        box->setText(QStringLiteral("---"));
    for (QLineEdit* box : {m_txtPolzahl, m_txtNullstrom, m_txtSerialNo, m_txtSWDeviceVal, m_txtModulHWVal, m_txtModulSWVal})
        box->setText(QStringLiteral("-"));
    m_txtModultypVal->setPlainText(QStringLiteral("-"));
}

// Only the designation is cleared; the other comment fields and any typed copy stay.
void IdentificationPage::clearDesignation()
{
    m_txtBezeichn->clear();
}
