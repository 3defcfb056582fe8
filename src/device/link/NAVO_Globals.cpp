/*
 * Holds the out-of-line default destructor of the transport classes' common root.
 */
#include "NAVO_Globals.h"

TCommonLayer::~TCommonLayer() = default;
