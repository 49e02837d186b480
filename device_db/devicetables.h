#pragma once

// The device database as plain tables, read once from its document.
//
// Every table keeps what a lookup of the database answers: where several elements could answer,
// the first one in document order that carries the asked attribute wins. Keys are the UTF-8
// texts of the file and compare byte by byte; answers are kept as QString so that a lookup hands
// out a shared copy without allocating.
//
// A file that is not a device database (another root element) gives empty tables. Entries a
// lookup reports as broken (a device without a name, an Ixo version without its date) are kept as
// the error text the lookup raises.

#include <QString>
#include <QStringList>
#include <libxml/tree.h>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace devicedb {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class T>
using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

// An attribute's text: UTF-8 for comparing, QString for answering.
struct Text {
    std::string key;
    QString text;
};
using OptText = std::optional<Text>;

// Firmware versions compare as texts, character by character; a range without min or max holds
// no version.
inline bool holds(const OptText& min, const OptText& max, std::string_view version)
{
    return min && max && std::string_view(min->key) <= version && std::string_view(max->key) >= version;
}

// The elements of one name below a Parameter range (one per setting).
struct Setting {
    OptText typ, value, calcabs, einheit;
    OptText listMin, listMax;             // of the first indexlist that has them
    double listMinNumber = 0;             // vb::Val of listMin and listMax, read once
    double listMaxNumber = 0;
    StringMap<QString> valueOfIndex;      // index@idx -> index@value
    StringMap<QString> indexOfValue;      // index@value -> index@idx
};

// One Parameter element: a firmware range of a device, or a range of the default device.
struct Range {
    OptText nr, min, max;
    StringMap<Setting> settings;          // by element name
    StringMap<QString> params;            // PARAM@name -> the first PARAM@value

    bool holds(std::string_view version) const { return devicedb::holds(min, max, version); }
    bool isNr(std::string_view n) const { return nr && nr->key == n; }
};

// The device-level PARAM elements of one name.
struct DeviceParams {
    struct Entry {
        OptText min, max;
        QString value;
    };
    bool limited = false;                 // one of them carries min
    std::vector<Entry> withValue;         // those that carry a value, in document order
};

// Every DEVICE element of one name, joined in document order.
struct Device {
    OptText typ;                          // the first that carries one
    std::vector<Range> ranges;
    StringMap<DeviceParams> params;
    OptText firstRangeMin, firstRangeMax; // of the first range "1" that carries them
    bool hasSecondRange = false;          // a range "2"
};

struct Frame {                            // a BG element's two texts
    OptText minversion, maxversion;
};

struct IxoTable {
    OptText min, max, start, end, enddisplay;
    StringMap<QString> idxOfGlobal, globalOfIdx, specOfGlobal, globalOfSpec;

    bool holds(std::string_view version) const { return devicedb::holds(min, max, version); }
};

struct Tables {
    QString fileVersion;
    StringMap<Device> devices;                       // by name
    StringMap<QString> deviceOfType;                 // DEVICE@typ -> the first DEVICE@name
    std::vector<Range> defaultRanges;                // the Parameter ranges of DefaultDEVICE
    StringMap<Frame> frames;                         // BG@size
    StringMap<StringMap<Text>> translations;         // Translate@type -> @old -> @new
    StringMap<Text> nameTranslations;                // translations["name"], for device names
    StringMap<std::vector<IxoTable>> ixoTables;      // by IxoLIdxDesc@name, in document order

    QStringList deviceList;                          // display names, unless deviceListError
    std::optional<QString> deviceListError;
    QStringList ixoVersions;                         // "version;date", unless ixoVersionsError
    std::optional<QString> ixoVersionsError;

    // Why the document cannot be used ("line 4: ..."); the tables are then empty.
    std::optional<QString> readError;

    // The tables of a document's root element; empty tables without a KyrDevices root, and empty
    // tables with readError where a number the tables hold does not read (beyond the double range).
    static Tables read(xmlNodePtr root);
};

} // namespace devicedb
