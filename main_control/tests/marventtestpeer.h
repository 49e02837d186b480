#pragma once

// The tests reach the private parts of the control and its pages through this one friend; each
// test file defines the part it needs.
struct MarventTestPeer {
    struct Params;
    struct Labels;
    struct Comment;
    struct Monitoring;
    struct Curve;
    struct IxoParam;
    struct Export;
    struct Trend;
    struct IxoPages;
    struct TypeSel;
    struct Binding;
    struct Interface;
    struct Sequence;
    struct Guarded;
    struct Walk;
};
