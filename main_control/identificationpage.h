#pragma once

// The identification page (what the breaker's trip unit reports about itself, and its type on the
// other breaker pages' type labels) and the comment page of either data layer: their boxes and
// their refreshes.

#include "main_control/marvent.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class IdentificationPage : public QObject {
public:
    explicit IdentificationPage(Marvent& owner);

    void buildIdentificationPages();
    void Update_CommentsDateTime(QString& date, QString& time);
    void cmdApplyComment_Click();
    void UpdatePageComment();
    void UpdatePageIdentifikation();

private:
    // Gives the page's controls the numbers of their texts.
    void bindTexts();
    friend class Marvent;
    friend class LiveDataPage;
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

    Marvent& m;
};
