#include "interfaces/ixodatalayer.h"

CDataLayerIxo::CDataLayerIxo(QObject* parent) : QObject(parent) {}

CDataLayerIxo::~CDataLayerIxo() = default;
