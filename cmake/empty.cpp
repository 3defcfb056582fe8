// Placeholder translation unit for a layer that has no sources yet.
namespace qz_empty_layer { int placeholder = 0; }
