# Sessions, transcripts, the token ledger and the session scanner.
list(APPEND claude_sources
  ClaudeLinks.cpp
  ClaudeProcessRecognition.cpp
  ClaudeSession.cpp
  ClaudeSessionLog.cpp
  ClaudeTerminalLookup.cpp
  ClaudeTokenLedger.cpp
  ClaudeTranscriptFiles.cpp
  LossyUtf8.cpp
  PathExtension.cpp)
list(APPEND claude_deps ruvo_process_model ruvo_base nlohmann_json::nlohmann_json ICU::uc)
if(TARGET ruvo_process_system)
  list(APPEND claude_deps ruvo_process_system)
endif()
