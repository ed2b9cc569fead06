// The object a unit of work keeps for one row, shared by every handle onto that record.
// Internal to store/: callers use Video and Setting (records.h).
#pragma once

#include <cstdint>
#include <memory>

#include "store/records.h"

namespace kestrava {

struct UnitOfWorkImpl;

// What the records of one unit of work share with it. A commit advances the generation;
// a record read at an older generation re-reads its row at its next field access.
// impl is null once the unit of work is closed: stale fields can then not be re-read.
struct SessionCore {
  std::uint64_t generation = 1;
  UnitOfWorkImpl* impl = nullptr;
};

enum class RecordStatus : unsigned char {
  pending,     // added, inserted at the next commit
  persistent,  // has a row; re-read when stale
  deleted,     // its deletion was committed; keeps the values it had
  transient,   // dropped before insert (removed, or its commit failed); keeps its values
};

template <class Row>
struct RecordState {
  std::shared_ptr<SessionCore> core;
  Row row;
  std::uint64_t generation = 0;  // core generation at which `row` was read
  std::uint32_t dirty = 0;       // bit (1 << field number) per field set since the last commit
  RecordStatus status = RecordStatus::persistent;
  bool queued = false;           // in the unit's list of changed records
  bool marked_for_delete = false;

  bool stale() const { return status == RecordStatus::persistent && generation != core->generation; }
};

struct VideoState : RecordState<VideoRow> {};
struct SettingState : RecordState<SettingRow> {};

// Re-read a stale record's row (throws RecordGone, or DetachedRecord after close).
// Defined in store/unit_of_work.cpp for VideoState and SettingState.
template <class State>
void refresh_record(State& s);
// Records that field `field` of a record is about to hold a pending value; throws
// DetachedRecord, changing nothing, when the record's unit of work is closed.
template <class State>
void note_change(State& s, int field);

template <class State>
inline void ensure_fresh(State& s) {
  if (s.stale()) refresh_record(s);
}

// The value of a field is current when it was set since the last commit or the record is fresh.
template <class State>
inline auto& readable_row(State& s, int field) {
  if (!(s.dirty & (1u << field))) ensure_fresh(s);
  return s.row;
}

}  // namespace kestrava
