// Turns a run of numbered steps into calls of the host's progress procedures, and relays its answer to "cancel?".
#pragma once

#include "jp2k/callbacks.h"

class JP2KProgressBarHandler {
 public:
  void SetProcs(const JP2KProgressProcs* procs) { mProcs = procs; }

  // Begins a run, unless one is running: that one then keeps its total.
  void InitProgress(int total);
  // Reports one more step. `step`, counted from 1, only decides whether it is taken: one above the total is not.
  void UpdateProgress(int step);
  void ClearProgress();
  bool CancelTask() const;

 private:
  void Report(int count) const;

  const JP2KProgressProcs* mProcs;
  int mTotal;
  int mCount;
  bool mRunning;
};
