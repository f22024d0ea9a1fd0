// Turns a brush side's texture projection back into the fields a level
// designer types: name, offsets, rotation and scales, then contents, flags
// and value for special surfaces. Completes the side line begun by the points.
#pragma once

#include <cstdint>
#include <vector>

class MapLine;

// The texture part of a side line, line end included, is appended by
// AppendSideTexture below. texinfo_index -1 takes every value from the first
// projection record. An index outside the level's tables ends the run with a
// message that names WriteSideTexture.
//
// A projection row of zero length, or with a component that is not a finite
// number, has no scale or angle of its own. Such a row is written with scale
// 1 (before the sign rules), and an s row like that with rotation 0, as if
// the angle were 0. The same angle of 0 stands in when an s row is so short
// that the reciprocal of its length overflows a float and its direction is
// lost. No side line ever holds "inf" or "nan" for a rotation or a scale.
// The rotation and scales of a side depend only on its projection record and
// on which of the six base-axis pairs its plane takes, and a level names each
// record from many sides: this keeps them once recovered. Made for any
// thread: the first to recover a slot's fields keeps them, and one that
// finds them being kept recovers its own.
class SideFieldsCache {
 public:
  // Room for records up to record_count - 1 (slots past the table's count
  // included), made on the thread that writes the map.
  void Prepare(int32_t record_count);

  struct Fields {
    int32_t rotation;
    double s_scale;
    double t_scale;
    uint8_t state;  // empty, being kept or kept: only read or set through std::atomic_ref
  };
  // Null where the record lies beyond the room.
  Fields* Find(int32_t record, int axis_entry);

 private:
  std::vector<Fields> fields_;  // record * 6 + axis entry
};

// With a cache, the fields come from it where they are known, and are kept
// there where not.
void AppendSideTexture(MapLine& line, int32_t texinfo_index, int32_t contents, int32_t plane_index,
                       SideFieldsCache* cache = nullptr);
