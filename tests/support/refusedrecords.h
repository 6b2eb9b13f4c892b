// The fixture plugins (tests/plugins) whose records the host refuses, each
// with the load-error code and what the reason's detail says.
#pragma once

#include "plugin/plugin.h"

struct RefusedRecord {
  const char* fixture;
  zvLoadError code;
  const char* detail;
};

inline constexpr RefusedRecord kRefusedRecords[] = {
    {"hostdata", ZV_LOAD_HOST_DATA_SET, ""},
    {"nulltype", ZV_LOAD_BAD_RECORD, "plugin_type is NULL"},
    {"longtype", ZV_LOAD_BAD_RECORD, "plugin_type does not end within 256 bytes"},
    {"nofreeinstance", ZV_LOAD_BAD_RECORD,
     "a record of type \"fixture 1.0\" without free_instance"},
    {"io_noread", ZV_LOAD_BAD_RECORD, "a record of type \"input 1.3\" without read"},
    {"io_noopen", ZV_LOAD_BAD_RECORD, "a record of type \"output 1.3\" without open"},
    {"io_rw_notransfer", ZV_LOAD_BAD_RECORD, "a record of type \"rw 1.1\" without read"},
    {"io_endless_types", ZV_LOAD_BAD_RECORD, "file_type_list has no NULL within 1024 entries"},
};
