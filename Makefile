# make test   install what is missing, configure, build, run every test (ASan + UBSan)
# make build  configure and build the test build
# make run    build and run the application against the development server
# make bench  Release build of the benchmarks, then run them
# make fuzz   clang + libFuzzer build of the fuzz harnesses (in $(FUZZBUILD)/),
#             each run for FUZZ_SECONDS (default 60), FUZZ_JOBS at a time
# make clang  compile-only pass of every target with clang (in $(CLANGBUILD)/);
#             a warning fails it too. CI runs it beside the GCC test build.

BUILD      ?= build
BENCHBUILD ?= build-release
FUZZBUILD  ?= build-fuzz
CLANGBUILD ?= build-clang
FUZZ_SECONDS ?= 60
FUZZ_JOBS  ?= 2
RUNDIR     ?= run
# The scripts `make run` plays, in order; each ends on the home grid.
RUN_SCRIPTS := app/run/demo.script app/run/contacts.script app/run/announcements.script app/run/reminders.script app/run/more.script
JOBS       ?= $(shell nproc)
# Line tables are enough for sanitizer reports and cost a quarter less to build
# than full debug information.
DEBUG_FLAGS ?= -O1 -g1
CMAKE_GEN  := -G Ninja

.PHONY: all deps configure build test bench fuzz clang run clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="$(DEBUG_FLAGS)" -DCMAKE_C_FLAGS_DEBUG="$(DEBUG_FLAGS)" -DCORVELA_SANITIZE=ON

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	cmake -S . -B $(BENCHBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCORVELA_TESTS=OFF -DCORVELA_BENCHMARKS=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@failed=""; for b in $(BENCHBUILD)/bench/*/*_bench; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || failed="$$failed $$(basename $$b)"; \
	done; \
	if [ -n "$$failed" ]; then echo "bench: FAIL:$$failed"; exit 1; fi; echo "bench: every program PASS"

# Each harness runs on a scratch copy of its corpus in $(FUZZBUILD)/corpus/
# with a 512 MiB memory limit and a 1 s limit per input; crash inputs land in
# $(FUZZBUILD)/crashes/<harness>/ (copy them into tests/fuzz/corpus/<harness>/
# once fixed). A table of executions, coverage and crashes ends the run.
fuzz:
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
	  -DCORVELA_TESTS=OFF -DCORVELA_SANITIZE=ON -DCORVELA_FUZZ=ON
	cmake --build $(FUZZBUILD) --target fuzzers -j $(JOBS)
	tests/fuzz/run-fuzzers $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Every target (libraries, tests, benchmarks, tools, fuzz harnesses) through
# clang's front end only: no code is generated and nothing linked
# (CORVELA_SYNTAX_ONLY), and a warning counts as an error. The test build
# compiles every target with GCC, so both compilers see every line.
clang:
	@scripts/install-deps fuzz
	cmake -S . -B $(CLANGBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCORVELA_SYNTAX_ONLY=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCORVELA_BENCHMARKS=ON -DCORVELA_FUZZ=ON
	cmake --build $(CLANGBUILD) -j $(JOBS)

# The development server listens on free ports in the background; a trap
# stops it however the recipe ends. Its log is $(RUNDIR)/devserver.log; the
# application's log is its own file in the device root and its console lines
# go to $(RUNDIR)/console.log, so the terminal shows only progress and the
# pictures written (or, when the script fails, its complaints). The demo
# password is the one the server made for this run (its ready file, 0600).
run: configure
	@echo "run: building corvela, corvela-devserver and ringward-host (sanitizer build in $(BUILD)/)"
	@cmake --build $(BUILD) --target corvela-devserver corvela ringward-host ringward -j $(JOBS) >$(BUILD)/run-build.log 2>&1 \
	  || { tail -n 40 $(BUILD)/run-build.log; echo "run: the build failed, see $(BUILD)/run-build.log"; exit 1; }
	@rm -rf $(RUNDIR)/device $(RUNDIR)/screens; mkdir -p $(RUNDIR)/screens; \
	ready=$(RUNDIR)/devserver.ready; rm -f $$ready; \
	CORVELA_DEMO_PAYMENT_SIMULATOR=1 $(BUILD)/tests/server/devserver/corvela-devserver --ready-file $$ready \
	  >$(RUNDIR)/devserver.log 2>&1 & server=$$!; \
	trap 'kill $$server 2>/dev/null; wait $$server 2>/dev/null' EXIT; \
	trap 'exit 130' INT TERM; \
	for i in $$(seq 300); do \
	  if [ -s $$ready ] || ! kill -0 $$server 2>/dev/null; then break; fi; sleep 0.1; \
	done; \
	[ -s $$ready ] || { echo "run: the development server did not start, see $(RUNDIR)/devserver.log"; exit 1; }; \
	api=$$(sed -n 's/^api=//p' $$ready); push=$$(sed -n 's/^push=//p' $$ready); \
	password=$$(sed -n 's/^password=//p' $$ready); http=$$(sed -n 's/^http=//p' $$ready); \
	paykey=$$(sed -n 's/^payment_key=//p' $$ready); partner=$$(sed -n 's/^payment_partner=//p' $$ready); \
	seller=$$(sed -n 's/^payment_seller=//p' $$ready); notify=$$(sed -n 's/^payment_notify=//p' $$ready); \
	microblog=$$(sed -n 's/^microblog=//p' $$ready); \
	blogkey=$$(sed -n 's/^microblog_app_key=//p' $$ready); blogsecret=$$(sed -n 's/^microblog_app_secret=//p' $$ready); \
	blogconsumer=$$(sed -n 's/^microblog_consumer_key=//p' $$ready); \
	blogconsumersecret=$$(sed -n 's/^microblog_consumer_secret=//p' $$ready); \
	echo "run: development server at $$api, push at $$push (log: $(RUNDIR)/devserver.log)"; \
	echo "run: playing $(RUN_SCRIPTS) (log: $(RUNDIR)/device/home/Document/ravo.log)"; \
	CORVELA_DEMO_PASSWORD=$$password CORVELA_API_ADDRESS=$$api CORVELA_ALIVE_ADDRESS=$$push \
	  CORVELA_PAYMENT_PUBLIC_KEY=$$paykey CORVELA_PAYMENT_PARTNER=$$partner CORVELA_PAYMENT_SELLER=$$seller \
	  CORVELA_PAYMENT_NOTIFY_URL=$$notify CORVELA_PAYMENT_STORE_PAGE=$${http}store/payment-client \
	  CORVELA_PAYMENT_SIMULATOR_URL=$${api}pay/simulate.json \
	  CORVELA_HELP_ADDRESS=$${http}browser/template/help/index.html \
	  CORVELA_ASSISTANT_SERVICE_NUMBER=4008001234 CORVELA_DEMO_MICROPHONE_TONE=440 \
	  CORVELA_MICROBLOG_SERVICE=$$microblog CORVELA_MICROBLOG_APP_KEY=$$blogkey CORVELA_MICROBLOG_APP_SECRET=$$blogsecret \
	  CORVELA_MICROBLOG_CONSUMER_KEY=$$blogconsumer CORVELA_MICROBLOG_CONSUMER_SECRET=$$blogconsumersecret \
	  CORVELA_MICROBLOG_AUTHORIZE_PAGE=$${http}cgi-bin/authorize CORVELA_MICROBLOG_REDIRECT_URI=$${microblog}callback \
	  $(BUILD)/app/application/corvela \
	  --device-root $(RUNDIR)/device --seed app/run/seed $(addprefix --script ,$(RUN_SCRIPTS)) --screens $(RUNDIR)/screens \
	  >$(RUNDIR)/console.log 2>&1 \
	  || { grep -h "\.script:" $(RUNDIR)/console.log; \
	       echo "run: the script did not finish cleanly, see $(RUNDIR)/console.log"; exit 1; }; \
	echo "run: playing extension/run/demo.script in ringward-host (log: $(RUNDIR)/ringward.log)"; \
	$(BUILD)/extension/host/ringward-host --device-root $(RUNDIR)/device --script extension/run/demo.script \
	  --screens $(RUNDIR)/screens 2>$(RUNDIR)/ringward.log \
	  || { echo "run: the Ringward script did not finish cleanly, see $(RUNDIR)/ringward.log"; exit 1; }; \
	echo "run: pictures written:"; for shot in $(RUNDIR)/screens/*.png; do echo "  $$shot"; done

clean:
	rm -rf $(BUILD) $(BENCHBUILD) $(FUZZBUILD) $(CLANGBUILD)

# make art    rebuild the picture generator and redraw, in place, every picture
#             of the bundle (resources/) and of the development server
.PHONY: art
art: configure
	cmake --build $(BUILD) --target corvela-art -j $(JOBS)
	$(BUILD)/tools/art/corvela-art --bundle resources --devserver tests/server/devserver/pictures --seed app/run/seed
