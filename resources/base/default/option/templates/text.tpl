<p class="option-text" id="{{OPTION_ID:h}}">{{OPTION_TEXT}}</p>
