#pragma once

// The about box: program title and version, description, address lines, links, legal notice and
// the firmware versions the device database supports.

#include <QDialog>

class IDeviceLookup;
class QLabel;
class QListWidget;
class QPushButton;

// One firmware line: prefix, "    V<min>[ - V<max>]    (IEC)" (seven blanks in place of "(IEC)"
// for "Ixo:"), then for a second range fourteen blanks, "V<min2>[ - V<max2>]    (UL/CSA)". A
// minimum that is empty or "0.0.0" leaves its range out; a maximum equal to the minimum, empty
// or "0.0.0" is not listed; a maximum ending in "7" shows as its first four characters and "x".
QString Get_ZeileMinMaxVersFW(const QString& prefix, const QString& minVersion, const QString& maxVersion,
                              const QString& minVersion2, const QString& maxVersion2);

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // devices: the device window's device database (may be nullptr before it exists).
    explicit frmAbout(IDeviceLookup* devices, QWidget* parent = nullptr);

    // Opens the mail address (index 1) or the web address (index 2) of the phone labels.
    void lblPhone_Click(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillFirmwareList(IDeviceLookup* devices);
    void fitFirmwareList();

    QListWidget* m_firmware;
    QPushButton* m_ok;
    QLabel* m_title;
    QLabel* m_description;
    QLabel* m_address[4];
    QLabel* m_phone[3];
    QLabel* m_copyright[2];
    QLabel* m_images[2];
};
