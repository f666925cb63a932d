# The two commands of this project (see README.md):
#   make run    builds and starts the screensaver under Wine
#   make test   builds everything and runs every test
# Both install the Debian packages they need first.

JOBS ?= $(shell nproc)
# The shared yardsticks beside the repository (the reference planet and its measuring tool).
SHARED ?= ../shared
HOST_BUILD := build/host
WIN_BUILD := build/win
# The simulated weather's record, shared by both trees so that a build simulates it once.
WEATHER_CACHE := $(CURDIR)/build/planet_weather.bin

.PHONY: run test deps build build-host build-win clean fuzz bench soak assets-sheet release

run: deps build-win
	tools/run-show.sh $(WIN_BUILD)

test: deps build
	tests/run-all.sh $(HOST_BUILD) $(WIN_BUILD)

deps:
	tools/install-deps.sh

build: build-host build-win

build-host:
	cmake -S . -B $(HOST_BUILD) -G "Unix Makefiles" -DQUORVANE_WEATHER_CACHE=$(WEATHER_CACHE) >/dev/null
	cmake --build $(HOST_BUILD) -j $(JOBS)

build-win:
	cmake -S . -B $(WIN_BUILD) -G "Unix Makefiles" -DQUORVANE_WEATHER_CACHE=$(WEATHER_CACHE) \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)

# Fuzzes every gfx parser for FUZZ_SECONDS each (build/fuzz/; see tools/fuzz.sh).
FUZZ_SECONDS ?= 60

fuzz: deps
	tools/fuzz.sh build
	tools/fuzz.sh run $(FUZZ_SECONDS)

# Builds and runs the load benchmarks, natively and under Wine (see tools/bench.sh).
bench: deps
	tools/bench.sh

# Builds the asset generator natively, generates every asset and writes a labelled review sheet
# of them, decoded back through the project's readers, to out/assets/contact-sheet.png.
assets-sheet: deps
	cmake -S . -B $(HOST_BUILD) -G "Unix Makefiles" >/dev/null
	cmake --build $(HOST_BUILD) -j $(JOBS) --target quorvane-assets
	mkdir -p out/assets
	$(HOST_BUILD)/tools/assets/quorvane-assets --verbose --weather-cache $(WEATHER_CACHE) out/assets
	$(HOST_BUILD)/tools/assets/quorvane-assets --contact-sheet out/assets/contact-sheet.png out/assets
	# The planet beside a real one, over both statistics tables, when the shared measuring tool
	# and its reference map are there (it exits 1 while a target fails; the report is wanted then too).
	if [ -x $(SHARED)/tools/planet-stats ]; then \
	    convert 'out/assets/planet_color.dds[0]' -alpha off out/assets/planet_color.png && \
	    { $(SHARED)/tools/planet-stats out/assets/planet_color.png > out/assets/planet-stats.txt || true; } && \
	    $(HOST_BUILD)/tools/assets/quorvane-assets --compare out/assets/comparison.png out/assets \
	        $(SHARED)/reference/gas-giant/jupiter-cassini-512.png out/assets/planet-stats.txt; \
	fi

# Runs the show for SOAK_MINUTES under Wine and compares its memory and handles (tools/soak.sh).
SOAK_MINUTES ?= 30

soak: deps build-win
	tools/soak.sh $(WIN_BUILD) $(SOAK_MINUTES)

# Writes QuorvaneSetup.exe, Quorvane.exe, Quorvane.scr and SHA256SUMS into out/release/
# (tools/release.sh; the installer script is installer/quorvane.nsi).
release: deps build-win
	tools/release.sh $(WIN_BUILD)

clean:
	rm -rf build out
