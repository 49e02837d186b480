// Fuzzes the XML document loader and the walking helpers over whatever tree it produced.

#include "platform/xmldocument.h"

namespace {

void walk(xmlNodePtr node, int depth)
{
    // Null covers a document without a root. The depth cap bounds the recursion on deeply nested
    // input.
    if (!node || depth > 64)
        return;
    xml::name(node);
    xml::text(node);
    // Each attribute is looked up by a name the input itself holds, so attr is exercised on names
    // that exist.
    for (xmlAttrPtr a = node->properties; a; a = a->next)
        xml::attr(node, reinterpret_cast<const char*>(a->name));
    xml::hasAttr(node, "name");
    xml::childWithAttr(node, "Obj", "name", QStringLiteral("Rahmen"));
    for (xmlNodePtr child : xml::children(node))
        walk(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument doc;
    // A failed load exercises only parseError. toBytes writes the tree back out after the walk has
    // read it.
    if (doc.loadMemory(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) {
        walk(doc.root(), 0);
        doc.toBytes();
    } else {
        doc.parseError();
    }
    return 0;
}
