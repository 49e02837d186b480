#pragma once

// A print job handed to the print server on an errand's thread (never on the window's): its
// copies one after another, however long the server takes.

#include <QByteArray>

namespace printsystem {

struct Cups;
struct Errand;

// The copies of a job, one after another; then the file goes.
void putJob(Errand& errand, const Cups& c, const QByteArray& file, const QByteArray& printer, const QByteArray& title, int copies);

} // namespace printsystem
