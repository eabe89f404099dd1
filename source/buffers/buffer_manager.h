// The encoder's paged buffers: one window in memory for each buffer type, and the other pages in a temporary stream.
#pragma once

#include <cstdint>

#include "buffers/buffer.h"
#include "stream/code_stream.h"

// One page of a buffer type.
struct __jp2kbuffragmentrec__ {
  int size;
  int index;
  int64_t streamPosition;  // Of its copy in the temporary stream; -1 until it is first written out.
  int used;
  __jp2kbuffragmentrec__* previous;
  __jp2kbuffragmentrec__* next;
  uint64_t checksum;  // Of the used bytes of its copy, to which they must come back.
};

// The storage of one buffer type.
struct __jp2kbuffraglistrec__ {
  int numFragments;
  __jp2kbuffragmentrec__* current;  // The fragment in the window, or null.
  int currentIndex;                 // Its index; -1 once the window holds none, 0 before the first.
  uint8_t* window;
  int windowSize;
  __jp2kbuffragmentrec__* first;
  bool readOnly;  // The window still equals the current fragment's copy.
};

struct __jp2kbuftype__ {
  int type;
  int minSize;
  int maxSize;  // Of the window, of each fragment, and so of a single buffer.
  __jp2kbuffraglistrec__* fragments;
  __jp2kbuftype__* previous;
  __jp2kbuftype__* next;
};

// Buffers are cut from fragments and live until Die. Once the temporary stream has failed, or has given back other
// bytes than were written, AllocBuf and LockBuf answer null until then.
class JP2KBufMgr {
 public:
  using BufferType = __jp2kbuftype__;
  using FragmentList = __jp2kbuffraglistrec__;
  using Fragment = __jp2kbuffragmentrec__;

  // `total` bounds the sum of the windows. Returns 0. Without a temporary stream that can be read, written and sought
  // the manager is not in use, and each type serves only what fits into its first fragment.
  int InitJP2KBufMgr(int total, void* tempStream, JP2KStreamProcsEx* procs);
  void Die();
  bool InUse() const { return mInUse; }
  void WontUse() { mInUse = false; }
  bool StreamFailed() const { return mStreamFailed; }

  // Returns 0, or kJP2KInvalidArgument if `maxSize` is below `minSize` or does not fit into the total.
  int AddNewBufferType(int type, int minSize, int maxSize);
  void RemoveBufferType(int type);
  int TotalMaxAllowed() const;
  int ChangeMaxBufSize(int total);
  // Returns 0, or kJP2KBufferLimit. A type that has its window already keeps the size of it.
  int ChangeMaxBufSize(int type, int maxSize);

  // Fills `id` and returns it; null if there is no room.
  JP2KBufID_I* AllocBuf(int type, int size, JP2KBufID_I* id);
  // The pointer holds until a buffer of the same type in another fragment is locked or allocated.
  uint8_t* LockBuf(const JP2KBufID_I* id, bool readOnly);
  void UnLockBuf(const JP2KBufID_I* /*id*/) {}
  void FreeBuf(const JP2KBufID_I* /*id*/) {}

  // Each gives null where there is none.
  BufferType* GetBufferType(int type) const;
  BufferType* GetLastBufType() const;
  FragmentList* GetFragList(int type) const;
  Fragment* GetFirstFragment(int type) const { return GetFragment(type, 0); }
  Fragment* GetLastFragment(int type) const;
  Fragment* GetFragment(int type, int index) const;

  int AddNewFragment(FragmentList* list);
  // Empties the window, saving what has changed; and brings a fragment into it. Both return 0, or
  // kJP2KInvalidArgument if the temporary stream fails or gives back other bytes than were written.
  int CacheFragment(FragmentList* list);
  int ActivateFragment(FragmentList* list, Fragment* fragment, bool readOnly);
  void FreeBufferType(BufferType* bufferType);

 private:
  bool OpenStreams(void* tempStream, JP2KStreamProcsEx* procs);
  void CloseStreams();
  Fragment* FragmentWithRoom(FragmentList* list, int size);
  bool WriteWindow(const FragmentList& list);
  bool ReadWindow(const FragmentList& list, const Fragment& fragment);
  int RecordStreamFailure();

  BufferType* mFirstType;
  JP2KCodeStm* mReadStream;
  JP2KCodeStm* mWriteStream;
  int mTotal;
  bool mInUse;
  bool mStreamFailed;
};

// The process's one manager, which belongs to the active encoder.
extern JP2KBufMgr bMgr;
