#include "base/progress.h"

void JP2KProgressBarHandler::InitProgress(int total) {
  if (mProcs == nullptr || mRunning) return;
  mTotal = total;
  mCount = 0;
  mRunning = true;
  if (mProcs->BeginCallback != nullptr) mProcs->BeginCallback();
}

void JP2KProgressBarHandler::UpdateProgress(int step) {
  if (!mRunning || step > mTotal) return;
  if (mCount <= mTotal) Report(mCount);
  ++mCount;
}

void JP2KProgressBarHandler::ClearProgress() {
  if (!mRunning) return;
  mCount = 0;
  Report(mTotal);
  if (mProcs->EndCallback != nullptr) mProcs->EndCallback();
  mRunning = false;
}

bool JP2KProgressBarHandler::CancelTask() const {
  return mProcs != nullptr && mProcs->CancelCallback != nullptr && mProcs->CancelCallback() != 0;
}

void JP2KProgressBarHandler::Report(int count) const {
  if (mProcs->UpdateCallback != nullptr) mProcs->UpdateCallback(count, mTotal);
}
