// Fuzzes the reader of the print system's options files: the options found for a printer (its
// name the input's first line) are the rest of one of the file's lines as written (a '#' behind a
// backslash read as a '#'), whatever the case of the name asked for; the default printer the file
// names is a name written in it, without blanks or an instance.

#include "platform/lpoptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray printer = lineEnd < 0 ? input : input.first(lineEnd);
    const QByteArray file = lineEnd < 0 ? QByteArray() : input.sliced(lineEnd + 1);
    const QByteArray options = lpoptions::optionsOf(file, printer);
    if (!options.isEmpty() && !file.contains(QByteArray(options).replace("#", "\\#")))
        __builtin_trap();
    if (lpoptions::optionsOf(file, printer.toUpper()) != options)
        __builtin_trap();
    const QByteArray chosen = lpoptions::defaultIn(file);
    if (!chosen.isEmpty() && !file.contains(QByteArray(chosen).replace("#", "\\#")))
        __builtin_trap();
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f', '/'})
        if (chosen.contains(c))
            __builtin_trap();
    return 0;
}
