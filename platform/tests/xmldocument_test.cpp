/*
 * Checks XmlDocument and the xml helpers: walking a loaded tree, the messages a failed load
 * leaves, that external entities are not read in, round trips through toBytes, and how attribute
 * values resolve references. One document object is often reloaded, and parseError then describes
 * only the latest attempt.
 */
#include "platform/xmldocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(XmlDocument, LoadsAndWalks)
{
    XmlDocument d;
    ASSERT_TRUE(d.loadMemory("<root a='1'><x n='p'>one</x><y/><x n=\"it's\">two</x></root>"));
    EXPECT_EQ(xml::name(d.root()), "root");
    EXPECT_EQ(xml::attr(d.root(), "a"), "1");
    EXPECT_EQ(xml::attr(d.root(), "missing"), "");
    // With no name every element child counts (x, y, x); with a name, only the two x.
    EXPECT_EQ(xml::children(d.root()).size(), 3u);
    EXPECT_EQ(xml::children(d.root(), "x").size(), 2u);
    EXPECT_EQ(xml::text(xml::childWithAttr(d.root(), "x", "n", "it's")), "two");
    // Quotes and an equals sign in the searched value match only as literal text.
    EXPECT_EQ(xml::childWithAttr(d.root(), "x", "n", "' or '1'='1"), nullptr);
    EXPECT_EQ(xml::childWithAttr(d.root(), "X", "n", "p"), nullptr) << "element names compare exactly";
}

TEST(XmlDocument, ParseErrorsNameTheLine)
{
    XmlDocument d;
    // <a> is never closed, so the mismatch is found at </root> on the third line.
    EXPECT_FALSE(d.loadMemory("<root>\n<a>\n</root>"));
    EXPECT_FALSE(d.isLoaded());
    EXPECT_TRUE(d.parseError().startsWith("line 3:")) << d.parseError().toStdString();
    EXPECT_FALSE(d.loadMemory(""));
    EXPECT_FALSE(d.parseError().isEmpty());
    EXPECT_FALSE(d.loadFile("/nonexistent/file.xml", 1024));
    EXPECT_TRUE(d.parseError().contains("/nonexistent/file.xml"));
}

TEST(XmlDocument, TheFirstRealErrorIsNamedNotTheNamespaceCheckOfAnInstruction)
{
    // An "xml:stylesheet" instruction breaks only the namespace rules: a document with it loads,
    // and a damaged one is reported by its own first error.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<?xml:stylesheet type=\"text/xsl\" href=\"Kyr.xsl\"?>\n";
    XmlDocument d;
    ASSERT_TRUE(d.loadMemory(head + "<Kyr>\n<a/>\n</Kyr>\n")) << d.parseError().toStdString();
    struct Case {
        const char* name;
        QByteArray body;
        const char* expected;
    };
    const Case cases[] = {
        {"cut short", "<Kyr>\n<a>\n<b/>", "line 5: Premature end of data in tag a line 4"},
        {"entity loop", "<!DOCTYPE Kyr [\n<!ENTITY a \"&b;\">\n<!ENTITY b \"&a;\">\n]>\n<Kyr>\n&a;\n</Kyr>",
         "line 8: Detected an entity reference loop"},
        {"oversized text", "<Kyr>\n<a b=\"" + QByteArray(10000001, 'x') + "\"/>\n</Kyr>", "line 4: AttValue length too long"},
        {"bad tag", "<Kyr>\n<a>\n</b>\n</Kyr>", "line 5: Opening and ending tag mismatch: a line 4 and b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(d.loadMemory(head + c.body));
        EXPECT_EQ(d.parseError(), QString::fromUtf8(c.expected));
    }
}

TEST(XmlDocument, ExternalEntitiesAreNotRead)
{
    // The entity points at a real file, so a parser that read it would put the file's known text
    // into the tree.
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOPSECRET");
    secret.close();
    const QByteArray doc = "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY ext SYSTEM 'file://" + dir.filePath("secret.txt").toUtf8() +
                           "'>]>\n<r>&ext;</r>";
    XmlDocument d;
    // The outcome of the load is not asserted: a refusal passes, and only the file's text reaching
    // the tree or the bytes fails.
    d.loadMemory(doc);
    if (d.isLoaded()) {
        EXPECT_FALSE(xml::text(d.root()).contains("TOPSECRET"));
        EXPECT_FALSE(QString::fromUtf8(d.toBytes()).contains("TOPSECRET"));
    }
}

TEST(XmlDocument, CreatesAndSerialises)
{
    XmlDocument d;
    d.create("Kyr");
    xml::setAttr(d.root(), "version", "100");
    // The text holds <, & and quotes, and it must come back unchanged after serialising and
    // reparsing.
    xml::appendChild(d.root(), "Name", "a<b & 'c'");
    const QByteArray bytes = d.toBytes();
    XmlDocument back;
    ASSERT_TRUE(back.loadMemory(bytes));
    EXPECT_EQ(xml::attr(back.root(), "version"), "100");
    EXPECT_EQ(xml::text(xml::firstChild(back.root(), "Name")), "a<b & 'c'");
    EXPECT_TRUE(back.loadMemory(d.toBytes("UTF-16")));
}

// Every attribute reads the same way: character references resolved, entity references kept as
// written, never expanded, whether or not the value also holds escaped characters.
TEST(XmlDocument, AttributesResolveCharacterReferencesAndKeepEntityReferences)
{
    // lt2's replacement text becomes &lt; once its character reference is read, and big repeats e
    // four times; none of it may show in an attribute.
    const QByteArray prolog = "<!DOCTYPE r [<!ENTITY e 'EE'><!ENTITY lt2 '&#38;lt;'><!ENTITY big '&e;&e;&e;&e;'>]>";
    struct Case {
        const char* attribute;  // as written in the document
        const char* expected;
    };
    // &#38;lt; gives the text &lt; and not <, because the '&' from a character reference is not
    // read again.
    const Case cases[] = {
        {"a&lt;b", "a<b"},
        {"a&lt;b&e;", "a<b&e;"},
        {"&e;", "&e;"},
        {"&e;a&lt;b", "&e;a<b"},
        {"x&amp;y&quot;&apos;&gt;&e;", "x&y\"'>&e;"},
        {"&#65;&#x42;&e;&#38;lt;", "AB&e;&lt;"},
        {"\xc3\xa4&e;\xc3\xa9", "\xc3\xa4&e;\xc3\xa9"},
        {"&lt2;", "&lt2;"},
        {"&big;&big;", "&big;&big;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        XmlDocument d;
        const QByteArray value = c.attribute;
        // The same value is set on the root and on a child, so every reader is checked against one
        // expectation.
        ASSERT_TRUE(d.loadMemory(prolog + "<r n='" + value + "'><x n='" + value + "'/></r>")) << d.parseError().toStdString();
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(xml::attr(d.root(), "n"), expected);
        EXPECT_EQ(xml::attrValue(d.root()->properties), expected);
        EXPECT_EQ(xml::attrValueUtf8(d.root()->properties), QByteArray(c.expected));
        EXPECT_EQ(xml::childWithAttr(d.root(), "x", "n", expected), xml::firstChild(d.root(), "x"));
    }
    // An undeclared entity is a fault in a document that declares its entities itself.
    XmlDocument d;
    // Without a DOCTYPE, u is undeclared.
    EXPECT_FALSE(d.loadMemory("<r n='a&lt;b&u;'/>"));
    EXPECT_FALSE(d.parseError().isEmpty());
}
