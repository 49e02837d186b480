#pragma once

// What the two readers of breaker files share: the project file and the demo data file hold the
// same identification, comment and diagnosis records and fail the same way. A missing mandatory
// node shows its box (ReadNodeValue) and stops the reader quietly; a value the reader cannot take
// (a number beyond its field, a record number outside 0 to 9, a node a diagnosis record lacks)
// ends it with a box that names the file, the element, the attribute, the value and the line; any
// other error the language semantics raise ends it with the standard box.

#include "app/project/filevalue.h"
#include "breaker_data/breakerrecords.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class IDeviceLookup;
class XmlDocument;
struct _xmlNode;

namespace project {

// "1" is true; any other text false.
bool isFlag(const QString& v);

class BreakerFileReader {
public:
    virtual ~BreakerFileReader() = default;

    // Reads the document into the reader's objects. False after the reader's own box.
    virtual bool run() = 0;

    // Whether the records have been handed to the data layer: a failure after that keeps them.
    bool handedOver() const { return m_handedOver; }
    // The position the standard box names for an error.
    int line() const { return m_line; }
    // The file read, for the messages.
    QString file() const;

protected:
    BreakerFileReader(const XmlDocument& doc, IDeviceLookup& db);

    // A mandatory value at a path from the document node; a missing one stops the reader.
    QString must(const QString& path);
    FileValue mustValue(const QString& path);
    // A mandatory value inside a diagnosis record: a missing one is refused with the record.
    static FileValue below(_xmlNode* record, const QString& path);
    // The number of a diagnosis record, 0 to 9; nothing for a record without one.
    static std::optional<int> recordNumber(_xmlNode* record);
    // Whether the device read by readIdentification has the setting; the earth-fault settings
    // only with the earth-fault module.
    bool has(const QString& name, bool idnModule) const;
    bool has(Setting s) const { return has(settingName(s), isEarthFaultSetting(s)); }
    // The values the seven settings of a block start from before the file fills it: a setting
    // the type lacks keeps its start value.
    static void startSettingValues(ParameterValType& p)
    {
        p.Ir = 0.5f;
        p.Ii = 2;
        p.Isd = 2;
        p.Idn = 0.2f;
        p.Tr = 2;
        p.Tsd = 0;
        p.Tvdn = 0;
    }

    // Reads "Kyr/Identifikation" into dev and comments in the file's order, each comment text
    // stored the moment it has been read. serialNumber gives the serial number where the file's
    // order reaches it. The device type must exist in the device database and its firmware
    // version (selected in the database on the way) must be one the database has settings for:
    // false after the box that says which. Afterwards dev is the device has() and
    // readDiagnosisRecord use.
    bool readIdentification(DeviceDataType& dev, CommentType& comments, const std::function<int32_t()>& serialNumber);

    // How the two files keep a diagnosis record. The project file's time is stored in the "Long
    // Time" form and its setting indices follow from the values when the data layer takes the
    // records (an index whose value is none of its type's list is kept as the file holds it); the
    // demo data file's time is stored as it stands and its indices as the file gives them, so
    // that the record is written back with the same settings.
    enum class RecordForm { Project, DemoData };

    // Reads one "DiagnoseSatz" element over d and v: its stamp, trip causes, alarms, the settings
    // the device has and phases. What the element does not give stays as it was. `outside`, when
    // given, takes the position of each setting whose value is none of its type's list.
    void readDiagnosisRecord(_xmlNode* record, LS_DiagType& d, LS_DiagValType& v, RecordForm form,
                             std::array<std::optional<uint8_t>, kSettingCount>* outside = nullptr);

    // The position the file holds at `index` for setting `s` when the value there is none of its
    // type's list ("undef" or nothing): the index as a whole number up to 255, any other text 255
    // (no value). None for a value in the list, whose position follows from the value.
    std::optional<uint8_t> positionOutsideList(Setting s, const FileValue& index) const;

    const XmlDocument& m_doc;
    IDeviceLookup& m_db;
    DeviceDataType m_dev;
    bool m_handedOver = false;
    int m_line = 0;
};

// Runs a reader. A value it refuses is told by ShowValueRefused; another error it raises shows the
// standard box titled `title` with the reader's line. A failure before the hand-over leaves the
// device database's firmware selection as it was.
// False on any failure.
bool RunBreakerFileReader(BreakerFileReader& reader, IDeviceLookup& devInfo, const QString& title);

} // namespace project
