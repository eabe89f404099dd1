/*
 * Adapts a host's JP2KStreamProcs to the JP2KStreamProcsEx interface. A record pairs a host
 * pointer with its procedures: one record stands for the stream, and opening it yields a second
 * one around the host's handle. The capability queries take the first kind, while transfers, seeks
 * and the close take the second.
 */
#include "stream/legacy_stream.h"

#include "base/scope_guards.h"

namespace {

const JP2KImageCliStm& Record(void* record) { return *static_cast<const JP2KImageCliStm*>(record); }

bool HasStream(void* record) {
  return record != nullptr && Record(record).stream != nullptr && Record(record).procs != nullptr;
}

}  // namespace

JP2KImageCliStm* NewLegacyStream(void* stream, JP2KStreamProcs* procs) {
  auto* record = NewZeroed<JP2KImageCliStm>();
  *record = {stream, procs};
  return record;
}

// The argument can go unused because each record carries its own procedures, so the same functions
// serve every host.
JP2KStreamProcsEx* JP2KCreateStreamProcsEx(JP2KStreamProcs* /*procs*/) {
  static constexpr JP2KStreamProcsEx kAdaptor{
      JP2KImageCliOpenStm,       JP2KImageCliCloseStm,      JP2KImageCliRead,
      JP2KImageCliWrite,         JP2KImageCliSeek,          JP2KImageCliTellStmPosition,
      JP2KImageCliStmIsSeekable, JP2KImageCliStmIsReadable, JP2KImageCliStmIsWritable};
  auto* table = NewZeroed<JP2KStreamProcsEx>();
  *table = kAdaptor;
  return table;
}

int64_t FarthestPositionOf(const JP2KStreamProcsEx* procs) {
  // Compares a function rather than the table's address, since each adaptor table is a separate
  // allocation.
  return procs->Seek == JP2KImageCliSeek ? INT32_MAX : INT64_MAX;
}

void* JP2KImageCliOpenStm(void* stream, JP2KStmOpenMode mode) {
  if (!HasStream(stream)) return nullptr;
  // The record comes first: a failure to allocate it must not leave the host's handle open.
  ScratchArray<JP2KImageCliStm> handle(1);
  JP2KStreamProcs* procs = Record(stream).procs;
  // In this record `stream` holds the handle that the host returned, not the host's stream.
  handle[0] = {procs->OpenStm(Record(stream).stream, mode), procs};
  // On success the record passes to the caller and lives until JP2KImageCliCloseStm takes it back.
  return handle[0].stream != nullptr ? handle.release() : nullptr;
}

int JP2KImageCliCloseStm(void* handle) {
  // The host closes its handle before the record goes, and the record goes even if the host throws.
  const auto record = ScratchArray<JP2KImageCliStm>::Adopt(static_cast<JP2KImageCliStm*>(handle), 1);
  return record[0].procs->CloseStm(record[0].stream);
}

int JP2KImageCliRead(void* handle, unsigned char* buffer, unsigned int count) {
  return Record(handle).procs->Read(Record(handle).stream, buffer, count);
}

int JP2KImageCliWrite(void* handle, const unsigned char* buffer, unsigned int count) {
  return Record(handle).procs->Write(Record(handle).stream, buffer, count);
}

int64_t JP2KImageCliSeek(void* handle, int whence, int offset) {
  // The cast keeps the 32 bits of a negative offset: -10 is passed as 4294967286.
  return Record(handle).procs->Seek(Record(handle).stream, whence, static_cast<unsigned int>(offset));
}

int64_t JP2KImageCliTellStmPosition(void* handle) {
  return Record(handle).procs->TellStmPosition(Record(handle).stream);
}

JP2KBool JP2KImageCliStmIsSeekable(void* stream) {
  return HasStream(stream) ? Record(stream).procs->StmIsSeekable(Record(stream).stream) : 0;
}

// InitJP2KCodeStm asks this before opening, so the record may still be incomplete; the 0 then
// makes it refuse read mode.
JP2KBool JP2KImageCliStmIsReadable(void* stream) {
  return HasStream(stream) ? Record(stream).procs->StmIsReadable(Record(stream).stream) : 0;
}

JP2KBool JP2KImageCliStmIsWritable(void* stream) {
  return HasStream(stream) ? Record(stream).procs->StmIsWritable(Record(stream).stream) : 0;
}
