// Loads the stand-in tuning library into the tuning client and reaches its test controls.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "sources/mts-esp/libMTSClient.h"

class FakeMts
{
public:
  // Makes the client use the stand-in library; false when it could not be loaded.
  bool load()
  {
    if (!MTS_LoadLibraryFrom(QM_FAKE_MTS_PATH)) return false;
    handle_ = dlopen(QM_FAKE_MTS_PATH, RTLD_NOW);
    if (!handle_) return false;
    reset = fn<void (*)()>("fake_mts_reset");
    setMaster = fn<void (*)(bool)>("fake_mts_set_master");
    table = fn<double* (*)()>("fake_mts_table");
    channelTable = fn<double* (*)(int)>("fake_mts_channel_table");
    setFilter = fn<void (*)(int, bool, bool)>("fake_mts_set_filter");
    setMultiChannel = fn<void (*)(int, bool)>("fake_mts_set_multi_channel");
    setName = fn<void (*)(const char*)>("fake_mts_set_name");
    clientCount = fn<int (*)()>("fake_mts_client_count");
    if (!reset || !setMaster || !table || !channelTable || !setFilter || !setMultiChannel || !setName || !clientCount)
      return false;
    reset();
    return true;
  }

  // Leaves the client without any library.
  void unload()
  {
    MTS_LoadLibraryFrom("");
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }

  void (*reset)() = nullptr;
  void (*setMaster)(bool) = nullptr;
  double* (*table)() = nullptr;
  double* (*channelTable)(int) = nullptr;
  void (*setFilter)(int note, bool filter, bool multiChannel) = nullptr;
  void (*setMultiChannel)(int channel, bool on) = nullptr;
  void (*setName)(const char*) = nullptr;
  int (*clientCount)() = nullptr;

private:
  template <typename F>
  F fn(const char* name)
  {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }
  void* handle_ = nullptr;
};
