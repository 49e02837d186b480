/*
 * Gives the abstract Ixo data-layer interface its constructor, which hands the parent to QObject,
 * and its defaulted destructor.
 */
#include "interfaces/ixodatalayer.h"

IIxoDataLayer::IIxoDataLayer(QObject* parent) : QObject(parent) {}

IIxoDataLayer::~IIxoDataLayer() = default;
