#pragma once

// What the two logging settings panels share: the file settings (folder, name, extension,
// separator, records per file, comment, file switches), the recording period with its date and
// time boxes, the take-over checks, the editing and recording states with their three buttons,
// the size-estimate caption and the folder browser.
//
// A panel writes no file and never calls a log writer: its host copies the values between the
// panel and the writer through the properties below and acts on the panel's three events (take
// over, start, stop). Every setting lives in its child control; each property reads or writes the
// control directly. Child controls carry their names as objectName, control arrays with "_<index>"
// (optAufzeichnung_0).
//
// The language texts (section ProtocolControl) are one reference for both panels: setting
// obKyrResText on either sets it for both. While none is set every text reads "?".

#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

#include <cstdint>
#include <memory>

class ITextLookup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QGridLayout;

namespace pelmora {
class ToolTipClass;
}

class ProtocolControl : public QWidget {
    Q_OBJECT
public:
    ~ProtocolControl() override;

    // The library-wide language texts (not owned).
    static ITextLookup* obKyrResText();
    static void setobKyrResText(ITextLookup* texts);

    // Re-reads every caption and tooltip text, puts text 25 into the comment (replacing what was
    // there) and computes the estimate again. The language number is not used: the text object
    // already answers in the selected language.
    void ChangeLanguage(int16_t iLanguage = 0);

    // Folder of the log files (txtPath).
    QString m_path() const;
    void set_m_path(const QString& v);
    // The file-name template: txtFile, the literal "_<date>_<time>" and the chosen extension
    // (".csv", ".txt" or nothing while none is chosen). The setter takes such a template apart
    // again; a name without that suffix goes into txtFile whole.
    QString m_name() const;
    void set_m_name(const QString& v);
    QString m_comment() const;
    void set_m_comment(const QString& v);
    // The separator as the writer takes it: a tab or a blank where the box shows "[TAB]" or
    // "[SPACE]", any other text as typed.
    QString m_trenn() const;
    void set_m_trenn(const QString& v);
    // Records per file, as typed.
    QString m_anzDatens() const;
    void set_m_anzDatens(const QString& v);
    bool m_bNewFileAtDatechange() const;
    void set_m_bNewFileAtDatechange(bool v);
    bool m_bHeadlines() const;
    void set_m_bHeadlines(bool v);
    bool m_bHeader() const;
    void set_m_bHeader(bool v);
    // The recording period as text (dateText/timeText forms); the setters do not check the text.
    QString m_sDateFrom() const;
    void set_m_sDateFrom(const QString& v);
    QString m_sDateTo() const;
    void set_m_sDateTo(const QString& v);
    QString m_sTimeFrom() const;
    void set_m_sTimeFrom(const QString& v);
    QString m_sTimeTo() const;
    void set_m_sTimeTo(const QString& v);
    // True: manual recording; false: recording in the period (which may move the period forward,
    // see selectPeriod).
    bool m_bManual() const;
    void set_m_bManual(bool v);

    // Shows the recording state (true) or the editing state, without raising events. In the
    // editing state the start button is enabled only while bIsOnline is true.
    void SetActive(bool b);

    // The size-estimate caption ("{ 864kB }"). The setter recomputes at once, so the computed
    // caption always wins.
    QString m_filesize() const;
    void set_m_filesize(const QString& v);

    // Creates the tooltips for the window that shows them (200 ms wake-up, 10 s visible, 500 ms
    // reshow). A failure is reported in a box titled "Initialize_Tooltip".
    void Initialize_Tooltip(QWidget* window);

    // The host's report of the breaker link; stored only, the start button follows it at the
    // next SetActive.
    bool bIsOnline() const { return m_bIsOnline; }
    void setbIsOnline(bool v) { m_bIsOnline = v; }

    // Date and time in the forms the panels show and read, those of the program's locale: the
    // short date (with a four-digit year), and the long time without a time-zone part.
    static QString dateText(const QDate& date);
    static QString timeText(const QTime& time);
    // Reads such a text back; the other forms the program accepts as a date or time (ISO and the
    // common numeric ones) are read as well. Invalid when the text is none of them.
    static QDate dateFromText(const QString& text);
    static QTime timeFromText(const QString& text);

protected:
    // The panel's own default folder name under <documents>/Kyr and its file name.
    ProtocolControl(const QString& defaultFolder, const QString& defaultFile, QWidget* parent);

    // Start-up steps shared by both panels (separator entries, record count, recording option,
    // dates and buttons); the panels call them in their own order.
    void initSeparator();
    void initRecordCount();
    void initPeriod();
    void initButtons();

    // Builds the panel: the selection frame on top, the file frame, the recording frame (with
    // recordExtra, a row of the panel's own, above the period) and the three buttons.
    void buildLayout(QGroupBox* selectionFrame, QWidget* recordExtra);

    // The panel's own parts.
    virtual void UpdateFileSize() = 0;
    virtual void EnableSettings(bool enable) = 0;
    virtual void applyCaptions() = 0;
    // Captions of the file frame, the recording period and the buttons both panels have.
    void applySharedCaptions();
    virtual void addTooltips(pelmora::ToolTipClass& tips) = 0;
    // A take-over step after the file-name check; false stops the take-over.
    virtual bool extraTakeOverCheck() { return true; }
    virtual void raiseTakeOver() = 0;
    virtual void raiseStart() = 0;
    virtual void raiseStop() = 0;

    // Text n of section ProtocolControl; "?" while no text object is set.
    static QString text(int n);
    // Access-key form: "_" marks the key.
    static QString accessKeyText(int n);
    // The caption "{ <n><unit> }" for an estimate in kilobytes, or "{ ---- kB }".
    static QString sizeCaption(double kilobytes);
    static QString noSizeCaption();
    // N of the estimates: the rounded value of the record count while its text has fewer than 10
    // characters, else 1000000000. Throws vb::VbError when the value does not fit.
    int64_t recordCountForEstimate() const;
    bool isCountTextShort() const;
    void setFileSizeCaption(const QString& caption);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool m_bInit = true;

    // Shared child controls.
    QGroupBox* m_frFileSettings = nullptr;
    QPushButton* m_cmdPath = nullptr;
    QLineEdit* m_txtPath = nullptr;
    QLabel* m_lblFile = nullptr;
    QLineEdit* m_txtFile = nullptr;
    QLabel* m_lblDateTime = nullptr;
    QComboBox* m_FExt = nullptr;
    QLabel* m_lblNumberofRecords = nullptr;
    QLineEdit* m_txtNumberofRecords = nullptr;
    QLabel* m_lblFiledim = nullptr;
    QLabel* m_lblSeparator = nullptr;
    QComboBox* m_cmbSeparator = nullptr;
    QCheckBox* m_chkNewFileatMidnight = nullptr;
    QCheckBox* m_chkSpaltenkopf = nullptr;
    QCheckBox* m_chkFileHeader = nullptr;
    QLabel* m_lblComment = nullptr;
    QLineEdit* m_txtComment = nullptr;
    QGroupBox* m_frRecordSettings = nullptr;
    QRadioButton* m_optAufzeichnung[2] = {nullptr, nullptr};
    QLineEdit* m_txtDateFrom = nullptr;
    QLineEdit* m_txtTimeFrom = nullptr;
    QLabel* m_lblDatebis = nullptr;
    QLineEdit* m_txtDateTo = nullptr;
    QLineEdit* m_txtTimeTo = nullptr;
    QPushButton* m_cmdSet = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_cmdStop = nullptr;

private:
    void cmdPath_Click();
    void cmdSet_Click();
    void cmdStart_Click();
    void cmdStop_Click();
    void optAufzeichnung_Click(int index);
    void adjustPeriod();
    void showState(bool recording);
    // Writes the period's dates and times again in the program's locale after it changed.
    void restatePeriod();
    bool isPeriodBox(QObject* o) const;
    bool refuseWhileInvalid(QObject* watched, QEvent* event);

    std::unique_ptr<pelmora::ToolTipClass> m_tooltips;
    bool m_bIsOnline = false;
    // The locale the period boxes' texts were written in: the program's at the last language
    // change.
    QLocale m_periodLocale;
    // A date or time box that was left holding an invalid text: it keeps the focus, and no other
    // control of the panel can be operated, until its text is valid.
    QPointer<QLineEdit> m_invalidBox;
};
