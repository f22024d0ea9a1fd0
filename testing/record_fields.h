// The lumps of a level file as the tests know them, one row per lump written
// out here on its own: the field widths of its records, and its places in the
// loader's and the writer's fixed orders. The bytes and orders a test builds
// or expects never come from the level library, the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Widths in bytes of a record's fields in file order; a negative width is a
// run of bytes that is stored as it is (names, light styles). Empty for the
// byte lumps (entity text, visibility, lighting, lump 16).
const std::vector<int>& RecordFieldWidths(int lump_index);

// The size of one record of a record lump, from the widths above; 1 for a
// byte lump.
size_t RecordSize(int lump_index);

// The lumps that hold records rather than bytes, in index order.
const std::vector<int>& RecordLumps();

// Every lump, in index order.
const std::vector<int>& EveryLump();

// Every lump in the order in which the loader checks the directory: with two
// lumps faulty, the one earlier here is named.
const std::vector<int>& LoaderCheckOrder();

// Every lump in the order in which the writer lays them out after the header.
const std::vector<int>& WriterLumpOrder();

enum class FieldOrder { kLittleEndian, kBigEndian };

// The bytes of count host-order records of a record lump, each field stored
// in the given order (a level file is little-endian).
std::vector<uint8_t> EncodeRecords(int lump_index, const void* records, size_t count,
                                   FieldOrder order = FieldOrder::kLittleEndian);

// The inverse: host-order records from the little-endian bytes of a record
// lump. records must hold bytes.size() bytes.
void DecodeRecords(int lump_index, const std::vector<uint8_t>& bytes, void* records);
