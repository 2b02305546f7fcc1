// A search that finds nothing: state 6 shows the "No Data" text.
say("feed nothing state 6");
plugin.setTransationState(6, 0);
