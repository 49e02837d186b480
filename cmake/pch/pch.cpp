// Builds nothing: the target that owns this file only makes a shared precompiled header.
