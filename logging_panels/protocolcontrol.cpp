/*
 * Shared base of the logging settings panels. It builds the file-settings and recording frames and
 * the take-over, start and stop buttons; a derived panel creates its selection frame, calls
 * buildLayout and then the start-up steps. Properties read and write the controls directly, and
 * most setters recompute the estimate through the derived UpdateFileSize. Take-over checks the
 * folder, the separator, the file name, the derived extraTakeOverCheck and the record count before
 * raiseTakeOver. Start and stop switch the buttons, call EnableSettings and raise the derived
 * signals. The period boxes are guarded by an event filter, and the text object and browser start
 * folder are shared by all panels.
 */
#include "logging_panels/protocolcontrol.h"

#include "interfaces/textlookup.h"
#include "logging_panels/folderbrowser.h"
#include "logging_panels/logging_panelslog.h"
#include "param_controls/tooltipclass.h"
#include "platform/regionalforms.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// One text object and one browser start folder for both panels.
ITextLookup* g_texts = nullptr;
QString g_startFolder;

// The literal placeholder shown after the base name and appended by m_name.
const QString kNameSuffix = QStringLiteral("_<date>_<time>");
const QString kLibraryTitle = QStringLiteral("Rondex");
const QString kSuccessTitle = QStringLiteral("Kyr-Uvo-Soft");
const QString kTab = QStringLiteral("[TAB]");
const QString kSpace = QStringLiteral("[SPACE]");

// Runs a step that hands control to the host (an event) or may fail; a failure shows the
// standard error box titled with the procedure and ends the step.
void runReported(const QString& procedure, int line, const std::function<void()>& step)
{
    // Any std::exception is caught, not only VbError. The report's own line wins when it is not
    // negative, otherwise the line given here is shown. Only non-VbError failures are also logged,
    // nothing is rethrown, and the caller continues after the box.
    try {
        step();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        if (!dynamic_cast<const vb::VbError*>(&e))
            qCWarning(lcLoggingPanels).nospace() << procedure << ": " << e.what();
        MessageService::instance().showError(procedure, report.number, report.description,
                                             report.line >= 0 ? report.line : line);
    }
}

QLineEdit* makeLineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A check box with its box right of its text.
QCheckBox* makeRightCheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    // Right-to-left direction puts the box after its caption.
    c->setLayoutDirection(Qt::RightToLeft);
    return c;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// The forms a locale gave the boxes before the program's forms changed (see restatePeriod).
QString shortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year form is widened so that dates read and write four-digit years, e.g.
    // "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QString longTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removing 't' drops the time-zone field, e.g. "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// A date or time box holds a text that reads as a date or a time.
bool isDateOrTime(const QString& text)
{
    return ProtocolControl::dateFromText(text).isValid() || ProtocolControl::timeFromText(text).isValid();
}

// The date of a date text with the time of a time text; error 13 (at the given line) when
// either does not read.
QDateTime readDateTime(const QString& dateText, const QString& timeText, int line)
{
    const QDate date = ProtocolControl::dateFromText(dateText);
    const QTime time = ProtocolControl::timeFromText(timeText);
    // Error 13 carries the caller's line, which runReported shows in place of its own.
    if (!date.isValid() || !time.isValid())
        throw vb::VbError(vb::ErrTypeMismatch, vb::VbError::standardDescription(vb::ErrTypeMismatch), line);
    return QDateTime(date, time);
}

} // namespace

ProtocolControl::ProtocolControl(const QString& defaultFolder, const QString& defaultFile, QWidget* parent)
    : QWidget(parent)
{
    m_frFileSettings = new QGroupBox(QStringLiteral("Protokolldatei(en)"), this);
    m_frFileSettings->setObjectName(QStringLiteral("frFileSettings"));
    QWidget* f = m_frFileSettings;
    m_cmdPath = makeButton(f, "cmdPath", QStringLiteral("Dateipfad"));
    m_txtPath = makeLineEdit(f, "txtPath");
    m_lblFile = makeLabel(f, "lblFile", QStringLiteral("Dateiname (*.csv):"));
    m_txtFile = makeLineEdit(f, "txtFile");
    m_lblDateTime = makeLabel(f, "lblDateTime", kNameSuffix);
    m_FExt = new QComboBox(f);
    m_FExt->setObjectName(QStringLiteral("FExt"));
    m_FExt->addItems({QStringLiteral(".csv"), QStringLiteral(".txt")});
    // With no extension selected, m_name ends with the date-time suffix alone until .csv or .txt
    // is picked.
    m_FExt->setCurrentIndex(-1);
    m_lblNumberofRecords = makeLabel(f, "lblNumberofRecords", QStringLiteral("Anzahl Datensätze:"));
    m_txtNumberofRecords = makeLineEdit(f, "txtNumberofRecords");
    m_lblFiledim = makeLabel(f, "lblFiledim", QString());
    m_lblSeparator = makeLabel(f, "lblSeparator", QStringLiteral("Trennzeichnen:"));
    m_cmbSeparator = new QComboBox(f);
    m_cmbSeparator->setObjectName(QStringLiteral("cmbSeparator"));
    // Editable with NoInsert: any separator may be typed, and m_trenn returns it as typed without
    // it joining the list.
    m_cmbSeparator->setEditable(true);
    m_cmbSeparator->setInsertPolicy(QComboBox::NoInsert);
    m_chkNewFileatMidnight = makeRightCheckBox(f, "chkNewFileatMidnight", QStringLiteral("täglich um 0:00 Uhr neue Datei anlegen"));
    m_chkSpaltenkopf = makeRightCheckBox(f, "chkSpaltenkopf", QStringLiteral("1. Zeile Spaltenüberschrift:"));
    m_chkFileHeader = makeRightCheckBox(f, "chkFileHeader", QStringLiteral("Kyr-Infos als Datei-Header:"));
    m_lblComment = makeLabel(f, "lblComment", QStringLiteral("Kommentar:"));
    m_txtComment = makeLineEdit(f, "txtComment");

    m_frRecordSettings = new QGroupBox(QStringLiteral("Aufzeichnung"), this);
    QWidget* r = m_frRecordSettings;
    m_optAufzeichnung[0] = new QRadioButton(QStringLiteral("Zeitraum von (Datum/Uhrzeit)"), r);
    m_optAufzeichnung[0]->setObjectName(QStringLiteral("optAufzeichnung_0"));
    m_optAufzeichnung[1] = new QRadioButton(QStringLiteral("Manuell"), r);
    m_optAufzeichnung[1]->setObjectName(QStringLiteral("optAufzeichnung_1"));
    m_txtDateFrom = makeLineEdit(r, "txtDateFrom");
    m_txtTimeFrom = makeLineEdit(r, "txtTimeFrom");
    m_lblDatebis = makeLabel(r, "lblDatebis", QStringLiteral("bis (Datum/Uhrzeit)"));
    m_txtDateTo = makeLineEdit(r, "txtDateTo");
    m_txtTimeTo = makeLineEdit(r, "txtTimeTo");

    m_cmdSet = makeButton(this, "cmdSet", QStringLiteral("Übernehmen"));
    m_cmdStart = makeButton(this, "cmdStart", QStringLiteral("Aktivieren"));
    m_cmdStop = makeButton(this, "cmdStop", QStringLiteral("Stoppen"));

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The default folder is Documents/Kyr/<defaultFolder> with the platform's separators.
    m_txtPath->setText(QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("Kyr/") + defaultFolder)));
    m_txtFile->setText(defaultFile);

    connect(m_cmdPath, &QPushButton::clicked, this, &ProtocolControl::cmdPath_Click);
    connect(m_cmdSet, &QPushButton::clicked, this, &ProtocolControl::cmdSet_Click);
    connect(m_cmdStart, &QPushButton::clicked, this, &ProtocolControl::cmdStart_Click);
    connect(m_cmdStop, &QPushButton::clicked, this, &ProtocolControl::cmdStop_Click);
    connect(m_optAufzeichnung[0], &QRadioButton::clicked, this, [this] { optAufzeichnung_Click(0); });
    connect(m_optAufzeichnung[1], &QRadioButton::clicked, this, [this] { optAufzeichnung_Click(1); });
    // The estimate follows each keystroke and the end of editing in the count box, as well as the
    // separator text and two of the file switches. The headline switch is not connected here.
    connect(m_txtNumberofRecords, &QLineEdit::textChanged, this, [this] { UpdateFileSize(); });
    connect(m_txtNumberofRecords, &QLineEdit::editingFinished, this, [this] { UpdateFileSize(); });
    connect(m_cmbSeparator, &QComboBox::currentTextChanged, this, [this] { UpdateFileSize(); });
    connect(m_chkNewFileatMidnight, &QCheckBox::toggled, this, [this] { UpdateFileSize(); });
    connect(m_chkFileHeader, &QCheckBox::toggled, this, [this] { UpdateFileSize(); });
}

ProtocolControl::~ProtocolControl() = default;

// --- start-up steps ---------------------------------------------------------------------------

void ProtocolControl::initSeparator()
{
    // [TAB] and [SPACE] stand in the list for the two invisible separators. m_trenn and
    // set_m_trenn map between these labels and the characters.
    m_cmbSeparator->addItems({QStringLiteral(";"), QStringLiteral(","), kTab, kSpace});
    m_cmbSeparator->setCurrentIndex(0);
}

void ProtocolControl::initRecordCount() { m_txtNumberofRecords->setText(QStringLiteral("10000")); }

void ProtocolControl::initPeriod()
{
    // Selecting the period during start-up moves nothing (m_bInit is still set).
    m_optAufzeichnung[0]->setChecked(true);
    // m_bInit is still set, so this call returns at once and the times below are written
    // unchanged.
    optAufzeichnung_Click(0);
    const QDateTime now = Clock::instance().now();
    m_txtDateFrom->setText(dateText(now.date()));
    m_txtTimeFrom->setText(timeText(now.time()));
    // The default period runs from now until the same time tomorrow.
    m_txtDateTo->setText(dateText(now.date().addDays(1)));
    m_txtTimeTo->setText(timeText(now.time()));
}

void ProtocolControl::initButtons()
{
    // Only take-over is offered at start-up; start and stop follow from showState or the click
    // handlers.
    m_cmdSet->setEnabled(true);
    m_cmdStart->setEnabled(false);
    m_cmdStop->setEnabled(false);
}

void ProtocolControl::buildLayout(QGroupBox* selectionFrame, QWidget* recordExtra)
{
    auto* file = new QGridLayout(m_frFileSettings);
    file->addWidget(m_cmdPath, 0, 0);
    file->addWidget(m_txtPath, 0, 1, 1, 3);
    file->addWidget(m_lblFile, 1, 0);
    file->addWidget(m_txtFile, 1, 1);
    file->addWidget(m_lblDateTime, 1, 2);
    file->addWidget(m_FExt, 1, 3);
    file->addWidget(m_lblNumberofRecords, 2, 0);
    file->addWidget(m_txtNumberofRecords, 2, 1);
    file->addWidget(m_lblFiledim, 2, 2, 1, 2);
    file->addWidget(m_lblSeparator, 3, 0);
    file->addWidget(m_cmbSeparator, 3, 1);
    file->addWidget(m_chkNewFileatMidnight, 4, 0, 1, 2, Qt::AlignLeft);
    file->addWidget(m_chkSpaltenkopf, 5, 0, 1, 2, Qt::AlignLeft);
    file->addWidget(m_chkFileHeader, 5, 2, 1, 2, Qt::AlignLeft);
    file->addWidget(m_lblComment, 6, 0);
    file->addWidget(m_txtComment, 6, 1, 1, 3);
    file->setColumnStretch(1, 1);

    auto* rec = new QGridLayout(m_frRecordSettings);
    int row = 0;
    if (recordExtra)
        rec->addWidget(recordExtra, row++, 0, 1, 3, Qt::AlignLeft);
    rec->addWidget(m_optAufzeichnung[0], row, 0);
    rec->addWidget(m_txtDateFrom, row, 1);
    rec->addWidget(m_txtTimeFrom, row++, 2);
    rec->addWidget(m_lblDatebis, row, 0, Qt::AlignRight);
    rec->addWidget(m_txtDateTo, row, 1);
    rec->addWidget(m_txtTimeTo, row++, 2);
    rec->addWidget(m_optAufzeichnung[1], row, 0);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdSet);
    buttons->addWidget(m_cmdStart);
    buttons->addWidget(m_cmdStop);

    auto* top = new QVBoxLayout(this);
    top->addWidget(selectionFrame);
    top->addWidget(m_frFileSettings);
    top->addWidget(m_frRecordSettings);
    top->addLayout(buttons);
    top->addStretch();

    // Every control of the panel passes through the filter that keeps an invalid date or time
    // box in charge.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// --- texts ------------------------------------------------------------------------------------

ITextLookup* ProtocolControl::obKyrResText() { return g_texts; }

// The text object is one global: setting it through one panel sets it for every panel.
void ProtocolControl::setobKyrResText(ITextLookup* texts) { g_texts = texts; }

QString ProtocolControl::text(int n) { return lookupText(g_texts, QStringLiteral("ProtocolControl"), n); }

void ProtocolControl::applySharedCaptions()
{
    m_frFileSettings->setTitle(text(5));
    m_cmdPath->setText(accessKeyText(6));
    m_lblFile->setText(text(7));
    m_lblDateTime->setText(text(117));
    m_lblNumberofRecords->setText(text(11));
    m_lblSeparator->setText(text(10));
    m_chkNewFileatMidnight->setText(text(12));
    m_chkSpaltenkopf->setText(text(14));
    m_chkFileHeader->setText(text(13));
    m_lblComment->setText(text(15));
    m_frRecordSettings->setTitle(text(16));
    m_optAufzeichnung[0]->setText(text(19));
    m_lblDatebis->setText(text(20));
    m_optAufzeichnung[1]->setText(text(21));
    m_cmdSet->setText(accessKeyText(22));
    m_cmdStart->setText(accessKeyText(23));
    m_cmdStop->setText(accessKeyText(24));
}

QString ProtocolControl::accessKeyText(int n)
{
    QString t = text(n);
    // Each literal '&' is doubled first and then '_' becomes the access-key marker, so "_Start &
    // Go" turns into "&Start && Go". The reverse order would double the new markers too.
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    t.replace(QLatin1Char('_'), QLatin1Char('&'));
    return t;
}

void ProtocolControl::ChangeLanguage(int16_t)
{
    applyCaptions();
    // The comment box is reset to the new language's default text, replacing any typed comment.
    // The period boxes are then restated and the estimate redone.
    m_txtComment->setText(text(25));
    restatePeriod();
    UpdateFileSize();
}

void ProtocolControl::restatePeriod()
{
    // The boxes hold their dates and times in the forms of the locale they were written in; a
    // text that reads in neither that nor any other accepted form stays as the user typed it.
    const QLocale before = m_periodLocale;
    // m_periodLocale now records the forms in which the boxes are rewritten, for the next language
    // change.
    m_periodLocale = QLocale();
    for (QLineEdit* box : {m_txtDateFrom, m_txtDateTo}) {
        // Readings are tried in this order: the old locale's short date form, then ISO yyyy-MM-dd,
        // then the general dateFromText.
        QDate date = before.toDate(box->text().trimmed(), shortDateFormat(before));
        if (!date.isValid())
            date = before.toDate(box->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            date = dateFromText(box->text());
        // A box whose text reads in none of these keeps its text.
        if (date.isValid())
            box->setText(dateText(date));
    }
    for (QLineEdit* box : {m_txtTimeFrom, m_txtTimeTo}) {
        QTime time = before.toTime(box->text().trimmed(), longTimeFormat(before));
        if (!time.isValid())
            time = timeFromText(box->text());
        if (time.isValid())
            box->setText(timeText(time));
    }
}

void ProtocolControl::Initialize_Tooltip(QWidget* window)
{
    runReported(QStringLiteral("Initialize_Tooltip"), 0, [&] {
        // Any previous tooltip object is replaced. A failure in creation or in the derived
        // addTooltips shows the error box and does not leave the call.
        m_tooltips = std::make_unique<pelmora::ToolTipClass>();
        m_tooltips->Create(window, -1, -1);
        addTooltips(*m_tooltips);
    });
}

// --- properties -------------------------------------------------------------------------------

QString ProtocolControl::m_path() const { return m_txtPath->text(); }
void ProtocolControl::set_m_path(const QString& v) { m_txtPath->setText(v); }

// The literal placeholder and the current extension are always appended, e.g.
// KyrEvents_<date>_<time>.csv.
QString ProtocolControl::m_name() const { return m_txtFile->text() + kNameSuffix + m_FExt->currentText(); }

void ProtocolControl::set_m_name(const QString& v)
{
    // Only the suffix and extension the getter adds are taken off again; any other name is the
    // base name as it stands.
    if (v.endsWith(kNameSuffix)) {
        // This is the name m_name gives while no extension is selected.
        m_txtFile->setText(v.chopped(kNameSuffix.size()));
        m_FExt->setCurrentIndex(-1);
    } else if (v.size() >= kNameSuffix.size() + 4 && v.chopped(4).endsWith(kNameSuffix)) {
        // With four characters after the suffix, ".csv" selects the first entry and any other four
        // characters the second. For example, "Log_<date>_<time>.txt" gives "Log" and .txt.
        m_FExt->setCurrentIndex(v.right(4) == QStringLiteral(".csv") ? 0 : 1);
        m_txtFile->setText(v.chopped(kNameSuffix.size() + 4));
    } else {
        // A name with the suffix elsewhere or not at all becomes the base name, and the extension
        // selection stays as it was.
        m_txtFile->setText(v);
    }
}

QString ProtocolControl::m_comment() const { return m_txtComment->text(); }
void ProtocolControl::set_m_comment(const QString& v)
{
    m_txtComment->setText(v);
    UpdateFileSize();
}

QString ProtocolControl::m_trenn() const
{
    // [SPACE] and [TAB] turn into the real characters. A typed separator is returned as it stands,
    // possibly empty or several characters long.
    const QString t = m_cmbSeparator->currentText();
    if (t == kSpace)
        return QStringLiteral(" ");
    if (t == kTab)
        return QStringLiteral("\t");
    return t;
}

void ProtocolControl::set_m_trenn(const QString& v)
{
    QString shown = v;
    if (v == QStringLiteral(" "))
        shown = kSpace;
    else if (v == QStringLiteral("\t"))
        shown = kTab;
    // On an editable box this also accepts a text that is not in the list.
    m_cmbSeparator->setCurrentText(shown);
    UpdateFileSize();
}

QString ProtocolControl::m_anzDatens() const { return m_txtNumberofRecords->text(); }
void ProtocolControl::set_m_anzDatens(const QString& v)
{
    m_txtNumberofRecords->setText(v);
    UpdateFileSize();
}

bool ProtocolControl::m_bNewFileAtDatechange() const { return m_chkNewFileatMidnight->isChecked(); }
void ProtocolControl::set_m_bNewFileAtDatechange(bool v)
{
    m_chkNewFileatMidnight->setChecked(v);
    UpdateFileSize();
}

bool ProtocolControl::m_bHeadlines() const { return m_chkSpaltenkopf->isChecked(); }
void ProtocolControl::set_m_bHeadlines(bool v)
{
    m_chkSpaltenkopf->setChecked(v);
    UpdateFileSize();
}

bool ProtocolControl::m_bHeader() const { return m_chkFileHeader->isChecked(); }
void ProtocolControl::set_m_bHeader(bool v)
{
    m_chkFileHeader->setChecked(v);
    UpdateFileSize();
}

QString ProtocolControl::m_sDateFrom() const { return m_txtDateFrom->text(); }
void ProtocolControl::set_m_sDateFrom(const QString& v) { m_txtDateFrom->setText(v); }
QString ProtocolControl::m_sDateTo() const { return m_txtDateTo->text(); }
void ProtocolControl::set_m_sDateTo(const QString& v) { m_txtDateTo->setText(v); }
QString ProtocolControl::m_sTimeFrom() const { return m_txtTimeFrom->text(); }
void ProtocolControl::set_m_sTimeFrom(const QString& v) { m_txtTimeFrom->setText(v); }
QString ProtocolControl::m_sTimeTo() const { return m_txtTimeTo->text(); }
void ProtocolControl::set_m_sTimeTo(const QString& v) { m_txtTimeTo->setText(v); }

bool ProtocolControl::m_bManual() const { return m_optAufzeichnung[1]->isChecked(); }

void ProtocolControl::set_m_bManual(bool v)
{
    const int index = v ? 1 : 0;
    // setChecked emits no clicked signal, so the click handler is called directly. Choosing the
    // period may move the times forward once start-up is over.
    m_optAufzeichnung[index]->setChecked(true);
    optAufzeichnung_Click(index);
}

QString ProtocolControl::m_filesize() const { return m_lblFiledim->text(); }
void ProtocolControl::set_m_filesize(const QString& v)
{
    m_lblFiledim->setText(v);
    // In the event panel the estimate that follows writes its own caption over the value set here.
    UpdateFileSize();
}

QString ProtocolControl::dateText(const QDate& date) { return regional::shortDate(date); }

QString ProtocolControl::timeText(const QTime& time) { return regional::longTime(time); }

QDate ProtocolControl::dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    // The program's own regional form is tried first, then any text vb::IsDate accepts. An empty
    // or unreadable text gives an invalid date.
    const QDate own = regional::readDate(t);
    if (own.isValid())
        return own;
    return vb::IsDate(t) ? vb::CDate(t).date() : QDate();
}

QTime ProtocolControl::timeFromText(const QString& text)
{
    const QString t = text.trimmed();
    const QTime own = regional::readTime(t);
    if (own.isValid())
        return own;
    return vb::IsDate(t) ? vb::CDate(t).time() : QTime();
}

// --- size estimate helpers --------------------------------------------------------------------

QString ProtocolControl::noSizeCaption() { return QStringLiteral("{ ---- kB }"); }

QString ProtocolControl::sizeCaption(double kilobytes)
{
    // The negated test also catches NaN, which fails every comparison. Values beyond the 32-bit
    // range give no size.
    if (!(std::fabs(kilobytes) <= 2147483647.0))
        return noSizeCaption();
    // The value is rounded half to even and, past 1024 kB, shown in MB rounded the same way. For
    // example, 1536 kB gives 1.5 and "{ 2MB }", 2560 kB gives 2.5 and also "{ 2MB }", and exactly
    // 1024 stays "{ 1024kB }".
    const double k = vb::roundHalfEven(kilobytes);
    if (k > 1024)
        return QStringLiteral("{ %1MB }").arg(static_cast<qint64>(vb::roundHalfEven(k / 1024)));
    return QStringLiteral("{ %1kB }").arg(static_cast<qint64>(k));
}

bool ProtocolControl::isCountTextShort() const { return m_txtNumberofRecords->text().size() < 10; }

int64_t ProtocolControl::recordCountForEstimate() const
{
    // Ten or more characters count as 1000000000, just past the accepted maximum, so no conversion
    // is tried. A short text such as 1e20 still goes through Val and CLng, and the event panel's
    // estimate catches the resulting error.
    if (!isCountTextShort())
        return 1000000000;
    return vb::CLng(vb::Val(m_txtNumberofRecords->text()));
}

void ProtocolControl::setFileSizeCaption(const QString& caption) { m_lblFiledim->setText(caption); }

// --- states -----------------------------------------------------------------------------------

void ProtocolControl::showState(bool recording)
{
    m_cmdSet->setEnabled(!recording);
    // Start is offered only while not recording and with m_bIsOnline set. During recording,
    // take-over and every setting are locked.
    m_cmdStart->setEnabled(!recording && m_bIsOnline);
    m_cmdStop->setEnabled(recording);
    EnableSettings(!recording);
}

// SetActive is the host's entry point: true locks the settings and offers stop, false does the
// reverse.
void ProtocolControl::SetActive(bool b) { showState(b); }

void ProtocolControl::cmdStart_Click()
{
    // The buttons switch before the signal is raised, so the host's handler already sees the
    // recording state. A failure there only shows the error box.
    m_cmdStart->setEnabled(false);
    m_cmdStop->setEnabled(true);
    m_cmdSet->setEnabled(false);
    EnableSettings(false);
    runReported(QStringLiteral("cmdStart_Click"), 50, [this] { raiseStart(); });
}

void ProtocolControl::cmdStop_Click()
{
    // The start button is offered again whatever the link state; the host's next SetActive
    // corrects it.
    m_cmdStart->setEnabled(true);
    m_cmdStop->setEnabled(false);
    m_cmdSet->setEnabled(true);
    EnableSettings(true);
    runReported(QStringLiteral("cmdStop_Click"), -1, [this] { raiseStop(); });
}

// --- take-over --------------------------------------------------------------------------------

void ProtocolControl::cmdSet_Click()
{
    // Each refusal shows one text with an OK button and ends the take-over. The checks run in this
    // order, so only the first failing one is reported.
    auto refuse = [](int textNumber) { MsgBox(text(textNumber), vb::vbOKOnly, kLibraryTitle); };

    // The folder must exist (an existing file is no folder).
    const QString path = m_txtPath->text();
    // QFileInfo::isDir is false for a missing path and for a file.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        refuse(96);
        return;
    }
    if (m_cmbSeparator->currentText().isEmpty()) {
        // An empty separator is refilled with ";" before the refusal, so the next attempt passes
        // this check.
        m_cmbSeparator->setCurrentText(QStringLiteral(";"));
        refuse(99);
        return;
    }
    const QString file = m_txtFile->text();
    // Any one of these nine characters anywhere in the base name refuses the take-over.
    for (QChar c : QStringLiteral("|\"?*><:/\\")) {
        if (file.contains(c)) {
            refuse(97);
            return;
        }
    }
    // The derived check runs after the file checks and before the count. When it returns false,
    // this method stops without a message of its own.
    if (!extraTakeOverCheck())
        return;
    const QString count = m_txtNumberofRecords->text();
    double value = 0;
    // The count is refused when it does not read as a number, exceeds 999999999 or is longer than
    // nine characters. For example, 10000 passes, while 50 fails the next check.
    if (!vb::tryVal(count, &value) || value > 999999999 || count.size() > 9) {
        refuse(98);
        return;
    }
    if (value < 100 || count.isEmpty()) {
        refuse(98);
        return;
    }
    // The success box comes before the signal, so it shows even when the host's handler then
    // fails.
    MsgBox(text(118), vb::vbOKOnly, kSuccessTitle);
    runReported(QStringLiteral("cmdSet_Click"), -1, [this] { raiseTakeOver(); });
}

// --- folder browser ---------------------------------------------------------------------------

void ProtocolControl::cmdPath_Click()
{
    // The start folder is the path box's text, kept in the shared g_startFolder. It may be empty
    // or name no existing folder.
    g_startFolder = m_txtPath->text();
    const std::optional<QString> chosen = IFolderBrowser::instance().browseForFolder(window(), g_startFolder);
    // A cancel leaves the path box unchanged.
    if (chosen)
        m_txtPath->setText(*chosen);
}

// --- recording period -------------------------------------------------------------------------

void ProtocolControl::optAufzeichnung_Click(int index)
{
    // Only choosing the period option after start-up adjusts the times; the manual option changes
    // nothing.
    if (index != 0 || m_bInit)
        return;
    runReported(QStringLiteral("optAufzeichnung_Click"), 0, [this] { adjustPeriod(); });
}

void ProtocolControl::adjustPeriod()
{
    const QDateTime now = Clock::instance().now();
    // Example at 10:00: a start of 09:30 moves to 10:05 and an end of 10:07 moves to 10:10, while
    // later times stay. Start and end are checked separately.
    const QDateTime earliestStart = now.addSecs(5 * 60);
    if (readDateTime(m_txtDateFrom->text(), m_txtTimeFrom->text(), 30) < earliestStart) {
        m_txtDateFrom->setText(dateText(earliestStart.date()));
        m_txtTimeFrom->setText(timeText(earliestStart.time()));
    }
    const QDateTime earliestEnd = now.addSecs(10 * 60);
    if (readDateTime(m_txtDateTo->text(), m_txtTimeTo->text(), 60) < earliestEnd) {
        m_txtDateTo->setText(dateText(earliestEnd.date()));
        m_txtTimeTo->setText(timeText(earliestEnd.time()));
    }
}

bool ProtocolControl::isPeriodBox(QObject* o) const
{
    return o == m_txtDateFrom || o == m_txtTimeFrom || o == m_txtDateTo || o == m_txtTimeTo;
}

void ProtocolControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show ends start-up; from then on choosing the period option adjusts the times.
    m_bInit = false;
}

bool ProtocolControl::eventFilter(QObject* watched, QEvent* event)
{
    if (isPeriodBox(watched)) {
        // A period box is never refused its own events; only its leaving is checked.
        if (event->type() == QEvent::FocusOut) {
            auto* box = static_cast<QLineEdit*>(watched);
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a menu is no leaving of the box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !isDateOrTime(box->text())) {
                // The box is remembered so that refuseWhileInvalid holds the other controls until
                // its text reads or the box is locked.
                m_invalidBox = box;
                // The call is queued because the focus is still moving away while FocusOut is
                // handled. It runs after that move and pulls the focus back.
                QMetaObject::invokeMethod(
                    box, [box] { box->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
            }
        }
        // Returning false lets the box's focus-out and other events pass normally.
        return false;
    }
    return refuseWhileInvalid(watched, event);
}

bool ProtocolControl::refuseWhileInvalid(QObject* watched, QEvent* event)
{
    // An access key or the wheel reaches another control without moving the focus first: the
    // box that has the focus holds the panel as well.
    QLineEdit* holder = m_invalidBox;
    // Without a remembered box, a focused period box with an unreadable text also holds the panel,
    // even before it has lost the focus.
    if (!holder && isPeriodBox(QApplication::focusWidget()))
        holder = static_cast<QLineEdit*>(QApplication::focusWidget());
    // The holder's own events always pass.
    if (!holder || watched == holder)
        return false;
    // A box that was locked meanwhile (the host showed the recording state) cannot take the
    // focus back: it no longer holds the panel.
    if (!holder->isEnabled() || !holder->isVisible() || isDateOrTime(holder->text())) {
        m_invalidBox = nullptr;
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
        // Input meant for any other filtered control is swallowed and the focus returns to the
        // holder. Paint, focus and other events pass.
        holder->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
}
