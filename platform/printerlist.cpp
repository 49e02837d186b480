#include "platform/printerlist.h"

#include <QtEndian>

#include <cstring>

namespace printerlist {

namespace {

// The answer's head: version (2 bytes), status code (2), request id (4).
constexpr qsizetype kHeadBytes = 8;
// Delimiter tags (below 0x10): a group begins, or the attributes end.
constexpr quint8 kEndOfAttributes = 0x03;
constexpr quint8 kPrinterGroup = 0x04;
constexpr quint8 kFirstValueTag = 0x10;
// Value tags read here.
constexpr quint8 kInteger = 0x21;
constexpr quint8 kEnum = 0x23;
constexpr quint8 kTextWithLanguage = 0x35;
constexpr quint8 kNameWithLanguage = 0x36;
constexpr quint8 kText = 0x41;
constexpr quint8 kName = 0x42;
constexpr quint8 kKeyword = 0x44;
// printer-type: the server's default printer.
constexpr quint32 kDefaultPrinter = 0x00020000;

quint16 twoBytes(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.data() + at);
}

// One attribute or delimiter at `at`: its tag, name and value, and where the next one starts;
// false where the bytes end before it does.
struct Item {
    quint8 tag = 0;
    QByteArrayView name;
    QByteArrayView value;
    qsizetype next = 0;
};
bool itemAt(QByteArrayView bytes, qsizetype at, Item& item)
{
    if (at >= bytes.size())
        return false;
    item.tag = quint8(bytes[at]);
    if (item.tag < kFirstValueTag) {
        item.name = {};
        item.value = {};
        item.next = at + 1;
        return true;
    }
    if (at + 3 > bytes.size())
        return false;
    const qsizetype nameLength = twoBytes(bytes, at + 1);
    const qsizetype valueAt = at + 3 + nameLength + 2;
    if (valueAt > bytes.size())
        return false;
    const qsizetype valueLength = twoBytes(bytes, valueAt - 2);
    if (valueAt + valueLength > bytes.size())
        return false;
    item.name = bytes.sliced(at + 3, nameLength);
    item.value = bytes.sliced(valueAt, valueLength);
    item.next = valueAt + valueLength;
    return true;
}

// A text value: plain, or with its language before it (two bytes of length, the language, two
// bytes of length, the text); empty where it is neither or does not add up.
QString textOf(quint8 tag, QByteArrayView value)
{
    if (tag == kText || tag == kName || tag == kKeyword)
        return QString::fromUtf8(value);
    if ((tag != kTextWithLanguage && tag != kNameWithLanguage) || value.size() < 2)
        return QString();
    const qsizetype languageLength = twoBytes(value, 0);
    const qsizetype textAt = 2 + languageLength + 2;
    if (textAt > value.size() || textAt + twoBytes(value, textAt - 2) != value.size())
        return QString();
    return QString::fromUtf8(value.sliced(textAt));
}

} // namespace

void arrived(QByteArrayView bytes, Arrival& arrival)
{
    if (arrival.whole)
        return;
    if (arrival.next == 0) {
        if (bytes.size() < kHeadBytes)
            return;
        arrival.next = kHeadBytes;
    }
    Item item;
    while (itemAt(bytes, arrival.next, item)) {
        arrival.next = item.next;
        if (item.tag == kEndOfAttributes) {
            arrival.whole = true;
            return;
        }
    }
}

List read(QByteArrayView answer)
{
    List list;
    if (answer.size() < kHeadBytes)
        return list;
    list.status = twoBytes(answer, 2);
    Printer printer;
    bool inPrinter = false;
    bool defaultTaken = false;
    Printer defaultBeyond;  // the default printer where it stands beyond the printers taken
    const auto take = [&] {
        if (inPrinter && !printer.name.isEmpty()) {
            if (list.printers.size() < kMostPrinters) {
                defaultTaken = defaultTaken || printer.isDefault;
                list.printers.push_back(std::move(printer));
            } else {
                list.more = true;
                if (printer.isDefault && defaultBeyond.name.isEmpty())
                    defaultBeyond = std::move(printer);
            }
        }
        printer = Printer();
        inPrinter = false;
    };
    Item item;
    for (qsizetype at = kHeadBytes; itemAt(answer, at, item); at = item.next) {
        if (item.tag < kFirstValueTag) {
            take();
            if (item.tag == kEndOfAttributes) {
                list.whole = true;
                break;
            }
            inPrinter = item.tag == kPrinterGroup;
            continue;
        }
        // An attribute without a name is another value of the one before (only the first value
        // of each is taken), or a member of a collection.
        if (!inPrinter || item.name.isEmpty())
            continue;
        const QByteArrayView current = item.name;
        if (current == "printer-name")
            printer.name = textOf(item.tag, item.value);
        else if (current == "printer-info")
            printer.info = textOf(item.tag, item.value);
        else if (current == "printer-location")
            printer.location = textOf(item.tag, item.value);
        else if (current == "media-default")
            printer.media = textOf(item.tag, item.value);
        else if (current == "printer-type" && (item.tag == kEnum || item.tag == kInteger) && item.value.size() == 4)
            printer.isDefault = (qFromBigEndian<quint32>(item.value.data()) & kDefaultPrinter) != 0;
    }
    if (!list.whole) {
        list.printers.clear();
        list.more = false;
    } else if (!defaultTaken && !defaultBeyond.name.isEmpty()) {
        list.printers.back() = std::move(defaultBeyond);
    }
    return list;
}

} // namespace printerlist
