/*
 * Builds the event-log panel on the shared ProtocolControl. The constructor adds a frame of
 * selection and warning check boxes, hands that frame to buildLayout and then runs the shared
 * start-up steps. The overrides supply the file-size estimate, the set of controls locked during
 * recording, and the captions and tooltips by text number. The all-warnings box drives the four
 * warning boxes through a toggled connection, so setting it from code or at start-up checks or
 * clears them too.
 */
#include "logging_panels/eventprotocolcontrol.h"

#include "interfaces/textlookup.h"
#include "logging_panels/logging_panelslog.h"
#include "param_controls/tooltipclass.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

EventProtocolControl::EventProtocolControl(QWidget* parent)
    : ProtocolControl(QStringLiteral("Ereignisse"), QStringLiteral("KyrEvents"), parent)
{
    m_frEvents = new QGroupBox(QStringLiteral("Zu protokollierende Ereignisse"), this);
    m_frEvents->setObjectName(QStringLiteral("frEvents"));
    m_frRecordSettings->setObjectName(QStringLiteral("frRecordsettings"));
    const char* const auswahl[4] = {"Alle Warnungen", "Alle Auslösungen", "Alle Phasenzustände", "Alle Parameter"};
    const char* const warning[4] = {"Lastwarnung (Last > 70 % Ir)", "Überlast 1 (Last > 100 % Ir)",
                                    "Überlast 2 (Last > 120 % Ir)", "Unsymmetrie (Ix < 50 % Imax)"};
    for (int i = 0; i < 4; ++i) {
        m_chkAuswahl[i] = new QCheckBox(QString::fromUtf8(auswahl[i]), m_frEvents);
        m_chkAuswahl[i]->setObjectName(QStringLiteral("chkAuswahl_%1").arg(i));
        m_chkWarning[i] = new QCheckBox(QString::fromUtf8(warning[i]), m_frEvents);
        m_chkWarning[i]->setObjectName(QStringLiteral("chkWarning_%1").arg(i));
    }
    // The all-warnings box sets the four warning boxes, from a click or from code.
    connect(m_chkAuswahl[0], &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox* w : m_chkWarning)
            w->setChecked(on);
    });

    // The all-warnings box sits on row 0 of column 0 with the four warning boxes below it on rows
    // 1 to 4. The other three selection boxes fill rows 0 to 2 of column 1.
    auto* events = new QGridLayout(m_frEvents);
    events->addWidget(m_chkAuswahl[0], 0, 0);
    for (int i = 0; i < 4; ++i)
        events->addWidget(m_chkWarning[i], i + 1, 0, Qt::AlignLeft);
    for (int i = 1; i < 4; ++i)
        events->addWidget(m_chkAuswahl[i], i - 1, 1);
    // The left margin indents the warning boxes under the all-warnings box.
    for (int i = 0; i < 4; ++i)
        m_chkWarning[i]->setContentsMargins(20, 0, 0, 0);
    // The headline switch does not enter the estimate; here its click recomputes all the same.
    connect(m_chkSpaltenkopf, &QCheckBox::toggled, this, [this] { UpdateFileSize(); });
    // There is no extra control in the record frame. buildLayout comes after every control exists
    // because it installs the event filter only on the children present at that moment.
    buildLayout(m_frEvents, nullptr);

    // Start-up.
    m_bInit = true;
    // m_bInit is set, so initPeriod's selection of the period option leaves the default times
    // alone. Checking all four selection boxes here also checks the four warning boxes.
    for (QCheckBox* c : m_chkAuswahl)
        c->setChecked(true);
    initSeparator();
    m_txtComment->setText(QStringLiteral("Bitte geben Sie einen Kommentar für das Protokoll ein!"));
    initPeriod();
    initButtons();
    // The record count is set before the final estimate, so the estimate sees 10000 records and
    // the ";" separator.
    initRecordCount();
    UpdateFileSize();
}

EventProtocolControl::~EventProtocolControl() = default;

// The warning properties map to warning boxes 0 to 3. The trip, phase and parameter properties map
// to selection boxes 1 to 3.
bool EventProtocolControl::m_bLastwarnung() const { return m_chkWarning[0]->isChecked(); }
void EventProtocolControl::set_m_bLastwarnung(bool v) { m_chkWarning[0]->setChecked(v); }
bool EventProtocolControl::m_bOverload1() const { return m_chkWarning[1]->isChecked(); }
void EventProtocolControl::set_m_bOverload1(bool v) { m_chkWarning[1]->setChecked(v); }
bool EventProtocolControl::m_bOverload2() const { return m_chkWarning[2]->isChecked(); }
void EventProtocolControl::set_m_bOverload2(bool v) { m_chkWarning[2]->setChecked(v); }
bool EventProtocolControl::m_bAsym() const { return m_chkWarning[3]->isChecked(); }
void EventProtocolControl::set_m_bAsym(bool v) { m_chkWarning[3]->setChecked(v); }
bool EventProtocolControl::m_bAllTrips() const { return m_chkAuswahl[1]->isChecked(); }
void EventProtocolControl::set_m_bAllTrips(bool v) { m_chkAuswahl[1]->setChecked(v); }
bool EventProtocolControl::m_bAllPhases() const { return m_chkAuswahl[2]->isChecked(); }
void EventProtocolControl::set_m_bAllPhases(bool v) { m_chkAuswahl[2]->setChecked(v); }
bool EventProtocolControl::m_bAllParams() const { return m_chkAuswahl[3]->isChecked(); }
void EventProtocolControl::set_m_bAllParams(bool v) { m_chkAuswahl[3]->setChecked(v); }

void EventProtocolControl::UpdateFileSize()
{
    // One line holds eleven flag cells written with the log's word for a clear flag (the longest
    // common case), the fixed cells and 28 separators.
    try {
        // Counts under 100 or over 999999999 give no estimate, and so does a count text of ten or
        // more characters.
        const int64_t n = recordCountForEstimate();
        if (n < 100 || n > 999999999) {
            setFileSizeCaption(noSizeCaption());
            return;
        }
        const double s = m_trenn().size();
        const double w = lookupText(obKyrResText(), QStringLiteral("ProtocolFile"), 48).size();
        // Worked example with ";", 10000 records and a five-character word: a line is 11*5+94+28 =
        // 177 characters, and (9.765625*177 + 0.15625)/2 ≈ 864.3 is shown as "{ 864kB }".
        const double lineLength = 11 * w + 94 + 28 * s;
        setFileSizeCaption(sizeCaption((static_cast<double>(n) / 1024 * lineLength + 160.0 / 1024) / 2));
    } catch (const vb::VbError& e) {
        // A record count beyond the 32-bit range: no estimate.
        qCWarning(lcLoggingPanels).nospace() << "size estimate: " << e.description();
        setFileSizeCaption(noSizeCaption());
    }
}

void EventProtocolControl::EnableSettings(bool enable)
{
    // Only the selection boxes and the shared file and period controls are switched here. The
    // three buttons are set by showState and the click handlers.
    for (int i = 0; i < 4; ++i) {
        m_chkAuswahl[i]->setEnabled(enable);
        m_chkWarning[i]->setEnabled(enable);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_txtPath, m_txtFile, m_FExt, m_cmbSeparator, m_cmdPath, m_txtNumberofRecords, m_txtComment,
             m_optAufzeichnung[0], m_optAufzeichnung[1], m_txtDateFrom, m_txtTimeFrom, m_txtDateTo, m_txtTimeTo,
             m_chkNewFileatMidnight, m_chkSpaltenkopf, m_chkFileHeader})
        w->setEnabled(enable);
}

void EventProtocolControl::applyCaptions()
{
    // Text numbers: frame 26, all-warnings 27, warnings 28 to 31, the other selection boxes 32 to
    // 34, then the shared captions.
    m_frEvents->setTitle(text(26));
    m_chkAuswahl[0]->setText(text(27));
    for (int i = 0; i < 4; ++i)
        m_chkWarning[i]->setText(text(28 + i));
    for (int i = 1; i < 4; ++i)
        m_chkAuswahl[i]->setText(text(31 + i));
    applySharedCaptions();
}

void EventProtocolControl::addTooltips(pelmora::ToolTipClass& tips)
{
    // Warnings take texts 105 to 108 and selection boxes 1 to 3 take 109 to 111. Both boxes of the
    // start share 101 and both of the end share 102.
    tips.AddTool(m_frEvents, text(79), 0);
    tips.AddTool(m_chkAuswahl[0], text(104), 0);
    for (int i = 0; i < 4; ++i)
        tips.AddTool(m_chkWarning[i], text(105 + i), 0);
    for (int i = 1; i < 4; ++i)
        tips.AddTool(m_chkAuswahl[i], text(108 + i), 0);
    const std::pair<QWidget*, int> rest[] = {
        {m_cmdPath, 80},           {m_txtPath, 103},          {m_txtFile, 81},        {m_FExt, 82},
        {m_txtNumberofRecords, 83}, {m_chkNewFileatMidnight, 85}, {m_cmbSeparator, 84}, {m_chkSpaltenkopf, 100},
        {m_chkFileHeader, 93},     {m_txtComment, 86},        {m_frRecordSettings, 87}, {m_txtDateFrom, 101},
        {m_txtTimeFrom, 101},      {m_txtDateTo, 102},        {m_txtTimeTo, 102},     {m_cmdSet, 88},
        {m_cmdStart, 89},          {m_cmdStop, 90}};
    for (const auto& [w, n] : rest)
        tips.AddTool(w, text(n), 0);
}
