#pragma once
// The node builder of the PSI/SI field view: turns a table family (NIT, SDT, PAT, PMT, CAT), its
// sections, entries and descriptors into the rows of a TFieldTree, field by field (name, width, value,
// meaning). Plain C++: the table view and the input page's detail tree present the result; tests,
// fuzzing and benchmarks run it headless. The builder only reads the tables. No routine shows a message
// or throws: what cannot be decoded is dumped, nil objects add nothing.
#include "FieldNodeTree.h"

class TSITable;
class TBasicTable;
class TBasicDescriptor;
class TTransportStreamEntry;
class TServiceDescriptionEntry;
class TProgramAssociationEntry;
class TProgramMapEntry;

// Rebuilds the whole tree from a family: clears it, then one instance node per sub-table that has
// sections, below it the sections of the family's kind. A nil family leaves the tree empty.
void ShowTable(TFieldTree* tree, const TSITable* table);

// The section nodes of one sub-table below its instance node (used by ShowTable).
void ShowNIT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance);
void ShowSDT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance);
void ShowPAT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance);
void ShowPMT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance);
void ShowCAT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance);

// The field rows and descriptor nodes of one loop entry as children of parent (nullptr: top level).
void AddTransportStreamEntryNodes(TFieldTree* tree, TFieldNode* parent, const TTransportStreamEntry* entry);
void AddServiceEntryNodes(TFieldTree* tree, TFieldNode* parent, const TServiceDescriptionEntry* entry);
void AddProgramEntryNodes(TFieldTree* tree, TFieldNode* parent, const TProgramAssociationEntry* entry);
void AddStreamEntryNodes(TFieldTree* tree, TFieldNode* parent, const TProgramMapEntry* entry);

// One descriptor node (its name, "Descriptor Tag", "Descriptor Length", then its field rows) below
// parent; returns it (nullptr for a nil tree or descriptor).
TFieldNode* AddDescriptorNode(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* descriptor);

// The field rows of one descriptor as children of parent (nullptr: top level).
void AddDescriptorNodes(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* descriptor);
