<div class="option checkbox"><input type="checkbox" id="{{OPTION_ID:h}}" disabled><label for="{{OPTION_ID:h}}">{{OPTION_TEXT}}</label></div>
