#pragma once

// The identification page (what the breaker's trip unit reports about itself, and its type on the
// other breaker pages' type labels) and the comment page of either data layer: their boxes and
// their refreshes.

#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"

#include <QObject>
#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class IdentificationPage : public QObject, public ControlPage, public BreakerView, public BreakerBlocksView, public IxoView {
    Q_OBJECT
public:
    explicit IdentificationPage(PageContext& ctx);

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::Identification, PageRow::Comment}; }
    void makeWidgets() override { buildIdentificationPages(); }
    // In breaker mode the identification in the new language.
    void languageChanged() override;
    // The comment page shows the comment record of the device mode.
    QString shown(PageRow row) override;
    // --- The data layers' events ---
    // A loaded breaker project brings its comment; the comment typed for the breaker before is
    // not its.
    void breakerProjectLoaded() override
    {
        dropTypedComment(pages::DeviceBreaker);
        UpdatePageComment();
    }
    // The breaker data layer starts over: the next identification is shown whole, also that of
    // the breaker shown before.
    void breakerCleared(BreakerClearing clearing) override
    {
        if (clearing == BreakerClearing::Everything)
            m_shownIdentification.reset();
    }
    // Every cycle with changed blocks shows the identification where it changed; the comment
    // typed while another breaker was shown is not this one's.
    void breakerBlocksChanged(const BlockFlags&) override
    {
        UpdatePageIdentifikation();
        dropCommentTypedForAnotherBreaker();
    }
    // An upload brings another record: the comment typed for the record before is not its. A
    // download's read-back is the record the user edits.
    void ixoRecordReceived(bool uploaded) override
    {
        if (uploaded)
            dropTypedComment(pages::DeviceIxo);
    }
    void ixoProjectLoaded(int&) override { dropTypedComment(pages::DeviceIxo); }

    // The breaker type chosen for the Ixo device, as the type selection announces it.

    void buildIdentificationPages();
    void Update_CommentsDateTime(QString& date, QString& time);
    void cmdApplyComment_Click();
    void UpdatePageComment();
    // Shows the breaker's identification on the page and hands its type to the type labels, when
    // it differs from the one shown last (every cycle with changed blocks asks; the currents
    // change with nearly every one).
    void UpdatePageIdentifikation();
    // The comment record of the device mode (pages::DeviceBreaker or pages::DeviceIxo) was replaced
    // (an upload, a project load): text typed on the comment page and not applied goes with it.
    void dropTypedComment(int16_t device);
    // Before a print or a save: when the comment page of the device mode holds text typed and not
    // applied, asks whether to apply it first. Yes applies it; No leaves the record as it is and
    // the typed text on the page; Cancel returns false (nothing is to be printed or saved).
    bool settleTypedComment();

    // The device data boxes before a breaker is identified: "---" and "-".
    void clearDeviceData();
    // The device mode changed: the designation box empties until the comment page is refreshed.
    void clearDesignation();

private:
    // Gives the page's controls the numbers of their texts.
    void bindTexts();
    // What the page shows of the breaker's identification: the fields it reads and whether a
    // breaker is present. The page and the type labels are written again only when it changes,
    // after the language changed and after its boxes were cleared.
    struct ShownIdentification {
        QString type, deviceType, device, earthFault, software, moduleType, moduleSoftware, moduleHardware;
        int32_t ratedCurrent = 0;
        int16_t poles = 0;
        int32_t serial = 0;
        bool present = false;
        bool operator==(const ShownIdentification&) const = default;
    };
    std::optional<ShownIdentification> m_shownIdentification;
    // The comment record's six texts, in the order of its fields.
    using CommentTexts = std::array<QString, 6>;
    // The user typed into a box of the comment page: what the editable boxes hold is kept for
    // the device mode shown, with the record the page showed when the typing began.
    void keepTypedComment();
    // The serial number of the breaker the breaker data layer holds (connected, last known or
    // loaded); none while no breaker is identified.
    std::optional<int32_t> breakerShown() const;
    // Another breaker than the one shown when the typing began is shown: its comment page shows
    // the record, not what was typed for the other one.
    void dropCommentTypedForAnotherBreaker();
    // The user information takes at most kMaxUserInformation characters where it is typed: what
    // an edit puts beyond them is taken out again, and a box says so.
    void boundTypedUserInfo();
    // The user information as the page shows it, in the record's form: every line break of the
    // box (a paragraph or a line separator) as CR LF, every other character as typed.
    QString userInfoOfPage() const;
    // Shows the user information of a record (line breaks CR LF, or a lone CR or LF as a file
    // may hold them); a box that already shows it is not written again.
    void showUserInfo(const QString& info);

    // Text typed into the designation, plant identifier, author and user information and not
    // applied, per device mode (0 breaker, 1 Ixo). It stays in its boxes over page visits,
    // language and device-mode switches until it is applied or the record it edits changes.
    struct TypedComment {
        CommentTexts record;  // the record the page showed when the typing began
        QString designation, plant, author, info;
        // Breaker mode: the breaker shown when the typing began; none when none was (the first
        // one shown then takes it).
        std::optional<int32_t> breaker;
    };
    std::array<std::optional<TypedComment>, 2> m_typed;
    // The record each mode's comment page showed last.
    std::array<std::optional<CommentTexts>, 2> m_shownRecord;
    // Set while the page writes its boxes itself: no typing then.
    bool m_writingComment = false;
    // Where the last edit of the user information put text, and how much.
    int m_insertedAt = 0;
    int m_inserted = 0;
    friend struct MarventTestPeer;
    // Identification page.
    QGroupBox* m_frmDevice = nullptr;
    QGroupBox* m_frmModul = nullptr;
    QLineEdit* m_txtBaugruppe = nullptr;
    QLineEdit* m_txtGeraetetyp = nullptr;
    QLineEdit* m_txtGeraet = nullptr;
    QLineEdit* m_txtIn = nullptr;
    QLineEdit* m_txtPolzahl = nullptr;
    QLineEdit* m_txtNullstrom = nullptr;
    QLineEdit* m_txtSerialNo = nullptr;
    QLineEdit* m_txtSWDeviceVal = nullptr;
    QPlainTextEdit* m_txtModultypVal = nullptr;
    QLineEdit* m_txtModulSWVal = nullptr;
    QLineEdit* m_txtModulHWVal = nullptr;
    QLabel* m_lblModulHW = nullptr;  // lblModul(2)
    // Comment page.
    QLineEdit* m_txtBezeichn = nullptr;
    QLineEdit* m_txtKennz = nullptr;
    QLineEdit* m_txtAutor = nullptr;
    QLineEdit* m_txtDate = nullptr;
    QLineEdit* m_txtUhrzeit = nullptr;
    QPlainTextEdit* m_txtUserInfo = nullptr;
    QPushButton* m_cmdApplyComment = nullptr;

    PageContext& m_ctx;
};
