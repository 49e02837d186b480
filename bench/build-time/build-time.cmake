# Included by bench/build-time/build-time only (CMAKE_PROJECT_INCLUDE): wraps every compile, link
# and custom step in the script's launcher so each step's CPU time is logged.
set(_kestavo_bt "${CMAKE_CURRENT_LIST_DIR}/build-time")
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${_kestavo_bt} --step compile <TARGET_NAME> <SOURCE> --")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${_kestavo_bt} --step link <TARGET_NAME> <TARGET> --")
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "${_kestavo_bt} --step custom <TARGET_NAME> <OUTPUT> --")
