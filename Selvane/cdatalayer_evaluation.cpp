// The evaluation of the stored receive blocks into the breaker records.

#include "Selvane/cdatalayer.h"

// The decoding of identification, settings, live data and diagnosis pages plugs in here; until
// it does, a new cycle is passed on as it stands (the blocks and their flags are stored by the
// receive handler and handed out by IsBlockChanged).
bool CDataLayer::WerteUebernehmen()
{
    return true;
}
