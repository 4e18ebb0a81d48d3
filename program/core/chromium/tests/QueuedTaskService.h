// TaskService over a plain queue, header-only for the tests and the benchmark: nothing runs
// until the owner's thread asks. Posting may come from any thread.
#pragma once

#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzITaskService.h"
#include "core_library/testing/FakeServices.h"
#include "platform/com/object.h"

class QueuedTaskService : public tw::UncountedComObject<YzITaskService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP PostTask(YzITask* task, LPCWSTR name, UINT) override { return Queue(task, name); }
  STDMETHODIMP SendTask(YzITask*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CancelBackgroundTask(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP CancelTask(LPCWSTR name) override {
    std::lock_guard lock(lock_);
    for (auto it = tasks_.begin(); it != tasks_.end();) it = it->second == name ? tasks_.erase(it) : std::next(it);
    return S_OK;
  }
  STDMETHODIMP PostDelayedTask(YzITask* task, LPCWSTR name, UINT, bool) override { return Queue(task, name); }
  STDMETHODIMP CancelDelayedTask(LPCWSTR name) override { return CancelTask(name); }
  STDMETHODIMP IsTaskPending(LPCWSTR, bool*) override { return E_NOTIMPL; }

  // Runs what is queued now, in order; answers how many ran.
  int RunQueued() {
    std::deque<std::pair<ComPtr<YzITask>, std::u16string>> now;
    {
      std::lock_guard lock(lock_);
      now.swap(tasks_);
    }
    for (auto& [task, name] : now) task->Execute();
    return static_cast<int>(now.size());
  }
  std::vector<std::u16string> QueuedNames() {
    std::lock_guard lock(lock_);
    std::vector<std::u16string> names;
    for (auto& [task, name] : tasks_) names.push_back(name);
    return names;
  }

 private:
  HRESULT Queue(YzITask* task, LPCWSTR name) {
    std::lock_guard lock(lock_);
    tasks_.emplace_back(ComPtr<YzITask>(task), name ? name : u"");
    return S_OK;
  }
  std::mutex lock_;
  std::deque<std::pair<ComPtr<YzITask>, std::u16string>> tasks_;
};
