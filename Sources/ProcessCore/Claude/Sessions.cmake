# Sessions, transcripts, the token ledger and the session scanner.
list(APPEND claude_sources
  ClaudeLinks.cpp
  ClaudeProcessRecognition.cpp
  ClaudeSession.cpp
  ClaudeSessionLog.cpp
  ClaudeSessionScanner.cpp
  ClaudeTerminalLookup.cpp
  ClaudeTokenLedger.cpp
  ClaudeTranscriptFiles.cpp
  LossyUtf8.cpp
  PathExtension.cpp)
list(APPEND claude_deps ruvo_process_model ruvo_process_system ruvo_base nlohmann_json::nlohmann_json ICU::uc)
